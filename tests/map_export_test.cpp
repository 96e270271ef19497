/*
 * Checks the text export of a map, first as bytes in memory and then through the editor commands
 * that write a file. The format tests pass a document straight to WriteExportFile with a QBuffer
 * and compare the output. The command tests run in a temporary folder with an unsaved map, and a
 * scripted prompter records what the user would see. An export must leave the document, its path
 * and its unsaved state alone, whether it works or fails.
 */
#include "map/map_export.h"
#include "shell/file_commands.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>

namespace {

const QString kExportFailure = QStringLiteral("OpenFile() error: Can't export map.");

// The size line gives width before height in hexadecimal, so 12 by 8 becomes $0C,$08. Eight rows
// of twelve zero cells follow, as a freshly reset map has no tiles set.
QByteArray MyTownExport() {
    QByteArray expected = "map_my_town:\r\n\t.db $0C,$08\r\n";
    for (int y = 0; y < 8; ++y)
        expected += "\t.db $00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00\r\n";
    return expected;
}

class MapExportTest : public InTempDir {
  protected:
    // The base class has to set up first, since the tests use the temporary folder. The path and
    // the Unsaved state are set after the reset, so that a command that wrongly marks the map as
    // saved or moves it to the export path shows up.
    void SetUp() override {
        InTempDir::SetUp();
        ResetMapDocument(editor.doc, "My Town", 12, 8);
        editor.doc.filePath = QStringLiteral("town.map");
        editor.docState = DocumentState::Unsaved;
    }
    void ExpectEditorUnchanged() {
        EXPECT_EQ(editor.doc.name, QByteArray("My Town"));
        EXPECT_EQ(editor.doc.filePath, QStringLiteral("town.map"));
        EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    }

    ScriptedPrompter prompter;
    Editor editor;
};

} // namespace

TEST(MapExportFormatTest, HHTable) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "00"},   {10, "0A"},   {200, "C8"},       {255, "FF"},       {256, "10"},
        {300, "12"}, {4096, "10"}, {-1, "FF"},        {-300, "FF"},      {15, "0F"},
        {16, "10"},  {171, "AB"},  {INT32_MAX, "7F"}, {INT32_MIN, "FF"}, {0xDEAD, "DE"},
    };
    // The result is the first two digits of the upper-case hexadecimal number, not its low byte:
    // 300 is 12C and gives 12, 0xDEAD gives DE. Numbers below 16 get a leading zero, and the
    // negative cases all give FF, even INT32_MIN.
    for (const auto& [v, hh] : cases)
        EXPECT_EQ(HH(v), QByteArray(hh)) << v;

    // The rows are written without HH's texts: every case written as a cell gives the same.
    MapDocument doc;
    ResetMapDocument(doc, "t", int32_t(std::size(cases)), 1);
    QByteArray row = "\t.db ";
    for (int32_t x = 0; x < doc.width; ++x) {
        doc.tiles.at(x, 0) = cases[x].first;
        row += QByteArray(x > 0 ? ",$" : "$") + cases[x].second;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteExportFile(buffer, doc));
    // The CR LF in front of the row pins it as a whole line, so nothing extra can precede the
    // first cell.
    EXPECT_TRUE(bytes.endsWith("\r\n" + row + "\r\n")) << bytes.toStdString();
}

TEST(MapExportFormatTest, LabelIsLowerCasedWithUnderscores) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"My Town", "my_town"},
        {"Route-1", "route-1"},
        {"A\tB", "a\tb"}, // a TAB stays a TAB
        {"  x  ", "__x__"},
        {"", ""},
        {"AZaz09@[`{", "azaz09@[`{"},
        // Latin-1 capitals 0xC0 to 0xDE become small letters, except the multiplication sign.
        {"\xC0\xC9\xD6\xD7\xD8\xDE\xDF\xE9\xFF", "\xE0\xE9\xF6\xD7\xF8\xFE\xDF\xE9\xFF"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(ExportLabel(name), label) << name.toStdString();
}

TEST(MapExportFormatTest, RowsAndSizeLine) {
    MapDocument doc;
    ResetMapDocument(doc, "Route-1", 3, 2);
    // Out-of-range cells stay in their own column: row 0 reads 300, -1, 10 and comes out as
    // $12,$FF,$0A. The untouched cells of row 1 are written as $00.
    doc.tiles.at(0, 0) = 300;
    doc.tiles.at(1, 0) = -1;
    doc.tiles.at(2, 0) = 10;
    doc.tiles.at(0, 1) = 255;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteExportFile(buffer, doc));
    EXPECT_EQ(bytes, QByteArray("map_route-1:\r\n"
                                "\t.db $03,$02\r\n"
                                "\t.db $12,$FF,$0A\r\n"
                                "\t.db $FF,$00,$00\r\n"));
}

TEST(MapExportFormatTest, LargestMapHas257Lines) {
    MapDocument doc;
    ResetMapDocument(doc, "Big", 255, 255);
    doc.tiles.at(254, 254) = 7;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteExportFile(buffer, doc));
    ASSERT_TRUE(bytes.endsWith("$00,$07\r\n"));
    // Splitting at LF leaves the CR at the end of each piece and one empty piece after the last
    // line. Without that piece there are 257 lines: the label, the size line and 255 rows.
    QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()); // nothing after the last CR LF
    ASSERT_EQ(lines.size(), 257);
    EXPECT_EQ(lines[1], QByteArray("\t.db $FF,$FF\r"));
    for (int i = 2; i < lines.size(); ++i) {
        // "\t.db ", 255 items of 3 characters, 254 commas and the CR
        ASSERT_EQ(lines[i].size(), 5 + 255 * 3 + 254 + 1) << i;
        ASSERT_TRUE(lines[i].startsWith("\t.db $00,")) << i;
    }
    EXPECT_EQ(bytes.count('\r'), 257);
}

TEST_F(MapExportTest, MyTownExampleByteForByte) {
    ExportMap(editor, prompter, QStringLiteral("out.z80"));
    EXPECT_EQ(ReadAll(path("out.z80")), MyTownExport());
    EXPECT_TRUE(prompter.shown.empty());
    ExpectEditorUnchanged();
}

TEST_F(MapExportTest, FailuresShowTheMessageAndKeepTheOldFile) {
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("folder.z80")));
    // A folder in the way counts as a failed export: the user gets the error box alone, with no
    // question about replacing it.
    ExportMapAs(editor, prompter, QStringLiteral("folder.z80"));
    EXPECT_EQ(prompter.messages(), QStringList{kExportFailure});
    EXPECT_TRUE(QFileInfo(path("folder.z80")).isDir());

    ExportMap(editor, prompter, QStringLiteral("nowhere/x.z80"));
    // The list was not cleared after the first failure, so this counts both.
    EXPECT_EQ(prompter.messages().size(), 2);

    // A write failure after the file was created (a full disk): the same box. The old file
    // is kept (safe_write_test.cpp).
    WriteAll(path("old.z80"), "old export");
    prompter.shown.clear();
    {
        // The label and size lines take 14 bytes each, 28 in all, and a row of twelve cells takes
        // 54. The limit of 32 is therefore passed by the first row.
        FileSizeLimit limit(32);
        ASSERT_TRUE(limit.active());
        ExportMap(editor, prompter, QStringLiteral("old.z80"));
    }
    EXPECT_EQ(prompter.messages(), QStringList{kExportFailure});
    ExpectEditorUnchanged();
}

TEST_F(MapExportTest, ExportCommandWritesIntoTheMapFolder) {
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("map")));
    WriteAll(path("map/My Town.z80"), "earlier export");
    ExportToMapFolder(editor, prompter); // replaced without a question
    EXPECT_EQ(ReadAll(path("map/My Town.z80")), MyTownExport());
    EXPECT_TRUE(prompter.shown.empty());
    ExpectEditorUnchanged();

    // The name's bytes are its Latin-1 file name.
    editor.doc.name = "Caf\xE9";
    ExportToMapFolder(editor, prompter);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("map/Caf\u00e9.z80"))));
    EXPECT_TRUE(ReadAll(path(QStringLiteral("map/Caf\u00e9.z80"))).startsWith("map_caf\xE9:\r\n"));
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MapExportTest, ExportCommandRefusesNamesThatAreNotPlainFileNames) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("map/sub")));
    // Both kinds of slash, a parent folder, an absolute path and an embedded zero byte are
    // covered. The last name needs its length of 6, or the QByteArray would end at the zero byte.
    const QByteArray names[] = {"sub/town", "..\\town", "../town", "/tmp/town",
                                QByteArray("town\0x", 6)};
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        prompter.shown.clear();
        editor.doc.name = name;
        ExportToMapFolder(editor, prompter);
        EXPECT_EQ(prompter.messages(), QStringList{kExportFailure});
    }
    EXPECT_TRUE(FilesIn(path("map")).isEmpty());
    EXPECT_TRUE(FilesIn(path("map/sub")).isEmpty());
    // The map folder itself exists here, so FilesIn does not count folders. An empty list means
    // that no export landed one level up.
    EXPECT_EQ(FilesIn(dir.path()), QStringList());
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
}

TEST_F(MapExportTest, ExportCommandWithoutMapFolderFails) {
    // With no map folder to write into, the command reports the same failure as for a bad path.
    ExportToMapFolder(editor, prompter);
    EXPECT_EQ(prompter.messages(), QStringList{kExportFailure});
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    ExpectEditorUnchanged();
}
