/*
 * Checks the byte-level read and write helpers on in-memory buffers, then loading and saving of
 * whole .map files in a temporary folder. The expected layout is a name line, width and height as
 * little-endian 32-bit integers, then one such integer per cell, row by row. The fixture's tests
 * share an editor and a scripted prompter, so they can check both the document's state and the
 * messages shown to the user. Failure tests first put a known map in the editor, run the
 * operation, then check that the map is still there, so that order matters.
 */
#include "io/file_primitives.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "shell/file_commands.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The 4 bytes of a size or cell as a .map file holds them, lowest byte first: Le(2) is 02 00 00
// 00. Tests join these into files by hand, so loading is checked without going through SaveMap.
QByteArray Le(int32_t v) {
    QByteArray b;
    AppendInt32(b, v);
    return b;
}

// A document whose cell (x, y) holds cell(x, y).
template <typename F> MapDocument MakeDoc(const QByteArray& name, int32_t w, int32_t h, F cell) {
    MapDocument doc;
    // The reset gives the document its size, so it has to come before the loops write to the
    // tiles.
    ResetMapDocument(doc, name, w, h);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            doc.tiles.at(x, y) = cell(x, y);
    return doc;
}

// The default pattern makes a swap of x and y visible: cell (2, 1) holds 201 while cell (1, 2)
// holds 102. Values are unique only up to 100 rows; beyond that (0, 100) and (1, 0) both hold 100.
MapDocument MakeDoc(const QByteArray& name, int32_t w, int32_t h) {
    return MakeDoc(name, w, h, [](int32_t x, int32_t y) { return x * 100 + y; });
}

// Tests pass bare file names to LoadMap and SaveMap but look at the disk through path(), so the
// working directory has to be the temporary folder for both to mean the same file.
class MapFileTest : public InTempDir {
  protected:
    void SetUp() override { InTempDir::SetUp(); }

    // An editor holding a map that must survive a failed operation untouched.
    void SetKeptMap() {
        editor.doc = MakeDoc("Keep", 3, 2);
        editor.doc.filePath = QStringLiteral("keep.map");
        editor.docState = DocumentState::Unsaved;
    }
    // Only meaningful after SetKeptMap, whose values it repeats. The state is compared too,
    // because a failed load or save must not mark the map as saved.
    void ExpectKeptMap() {
        EXPECT_EQ(editor.doc.name, QByteArray("Keep"));
        EXPECT_EQ(editor.doc.filePath, QStringLiteral("keep.map"));
        EXPECT_EQ(editor.doc.width, 3);
        EXPECT_EQ(editor.doc.height, 2);
        EXPECT_EQ(editor.doc.tiles.cells, MakeDoc("Keep", 3, 2).tiles.cells);
        EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    }

    ScriptedPrompter prompter;
    Editor editor;
};

// Compared as whole strings with what the prompter recorded, so a change of wording or spacing in
// the program, even the space before the exclamation mark, has to be made here as well.
const QString kLoadFailure = QStringLiteral("ReadFile() error: Can't load map.");
const QString kSaveFailure = QStringLiteral("OpenFile() error: Can't save map !");

} // namespace

// --- File primitives ---

TEST(FilePrimitivesTest, WritersEmitBytesAndCrLf) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteLine(buffer, "ab"));
    EXPECT_TRUE(WriteLine(buffer, ""));
    // An empty text adds no bytes, whereas the empty line just above still adds its CR LF.
    EXPECT_TRUE(WriteText(buffer, ""));
    EXPECT_TRUE(WriteText(buffer, "c\xE9"));
    EXPECT_TRUE(WriteInt32(buffer, 5));
    EXPECT_TRUE(WriteInt32(buffer, -1));
    EXPECT_TRUE(WriteInt32(buffer, 0x12345678));
    // The explicit length is needed because the expected bytes contain zeros, where a plain
    // literal would end. It adds up as 4 + 2 + 2 bytes of text and 3 * 4 bytes of integers.
    EXPECT_EQ(bytes, QByteArray("ab\r\n\r\nc\xE9"
                                "\x05\x00\x00\x00\xFF\xFF\xFF\xFF\x78\x56\x34\x12",
                                20));
}

TEST(FilePrimitivesTest, WritersReportAFailedDevice) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly); // not open for writing
    EXPECT_FALSE(WriteLine(buffer, "ab"));
    EXPECT_FALSE(WriteText(buffer, "ab"));
    EXPECT_FALSE(WriteInt32(buffer, 1));
}

TEST(FilePrimitivesTest, ReadLineEndsAtEveryTerminator) {
    struct Case {
        QByteArray input;
        QList<QByteArray> lines; // successive reads, the last one at the end of the data
    };
    // CR LF counts as one line end, but a lone CR or LF also ends a line. Each list runs on to the
    // end of the data: "a\n\r" gives "a", then an empty line ended by the CR, then an empty read
    // with nothing left.
    const Case cases[] = {
        {"a\r\nb", {"a", "b", ""}},
        {"a\nb", {"a", "b", ""}},
        {"a\rb", {"a", "b", ""}},                // the byte after CR stays for the next read
        {QByteArray("a\0b", 3), {"a", "b", ""}}, // 0x00 ends the line by itself
        {"a\r\rb", {"a", "", "b"}},              // CR CR: two line ends
        {"a\n\nb", {"a", "", "b"}},              // LF LF: an empty line between
        {"a\n\r", {"a", "", ""}},                // CR at the end of the data
        {"abc", {"abc", ""}},                    // the end of the data ends the line
        {"", {""}},
        {"\xE9\xFF\t x\r\n", {"\xE9\xFF\t x", ""}}, // 8-bit bytes pass unchanged
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.input;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        for (const QByteArray& expected : c.lines)
            EXPECT_EQ(ReadLine(buffer), expected) << c.input.toHex().toStdString();
        // Catches a reader that returns the right lines but leaves part of a terminator unread.
        EXPECT_TRUE(buffer.atEnd()) << c.input.toHex().toStdString();
    }
}

TEST(FilePrimitivesTest, ReadLineHasNoLengthLimit) {
    QByteArray bytes(100000, 'x');
    bytes += "\r\nz";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(ReadLine(buffer), QByteArray(100000, 'x'));
    EXPECT_EQ(ReadLine(buffer), QByteArray("z"));
}

TEST(FilePrimitivesTest, ReadInt32FillsMissingBytesWithZero) {
    struct Case {
        QByteArray input;
        int32_t first;
        int32_t second;
    };
    // Missing bytes are the high ones, since the lowest comes first: FF EE alone reads as
    // 0x0000EEFF. The result is not sign-extended, so FF FF FF gives 0xFFFFFF and not -1, and a
    // read with no data left gives 0.
    const Case cases[] = {
        {QByteArray("\x0C\x00\x00\x00\xFF\xFF\xFF\xFF", 8), 12, -1},
        {QByteArray("\x78\x56\x34\x12\x01", 5), 0x12345678, 1},
        {QByteArray("\x00\x00\x00\x80\xFF\xEE", 6), INT32_MIN, 0xEEFF},
        {QByteArray("\x01\x02\x03\x04\xAA\xBB\xCC", 7), 0x04030201, 0xCCBBAA},
        {QByteArray("\xFF\xFF\xFF", 3), 0xFFFFFF, 0},
        {QByteArray(), 0, 0},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.input;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(ReadInt32(buffer), c.first) << c.input.toHex().toStdString();
        EXPECT_EQ(ReadInt32(buffer), c.second) << c.input.toHex().toStdString();
    }
}

// --- Writing and reading .map files ---

TEST_F(MapFileTest, TownExampleBytes) {
    editor.doc = MakeDoc("Town", 12, 8, [](int32_t x, int32_t y) {
        if (x == 0 && y == 0)
            return 5;
        if (x == 1 && y == 0)
            return -1;
        if (x == 0 && y == 1)
            return 0x0A0B0C0D;
        return 0;
    });
    SaveMap(editor, prompter, QStringLiteral("town.map"));
    const QByteArray bytes = ReadAll(path("town.map"));
    // 6 bytes for the name line, 8 for the two sizes and 4 * 12 * 8 = 384 for the cells.
    ASSERT_EQ(bytes.size(), 398);
    EXPECT_EQ(bytes.left(14), QByteArray("Town\r\n\x0C\x00\x00\x00\x08\x00\x00\x00", 14));
    EXPECT_EQ(bytes.mid(14, 8), QByteArray("\x05\x00\x00\x00\xFF\xFF\xFF\xFF", 8));
    // Row by row: cell (0, 1) follows the twelve cells of row 0.
    EXPECT_EQ(bytes.mid(14 + 12 * 4, 4), QByteArray("\x0D\x0C\x0B\x0A", 4));
    // Cells 2 to 11 of row 0, ten zeros between the two set cells and the start of row 1 at offset
    // 62.
    EXPECT_EQ(bytes.mid(22, 40), QByteArray(40, '\0'));
    EXPECT_EQ(bytes.mid(14 + 13 * 4), QByteArray(398 - 14 - 13 * 4, '\0'));
    EXPECT_EQ(editor.doc.filePath, QStringLiteral("town.map"));
    EXPECT_EQ(editor.docState, DocumentState::Saved);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MapFileTest, RoundTripGivesIdenticalBytes) {
    struct Case {
        QByteArray name;
        int32_t w, h;
    };
    const Case cases[] = {
        {"Caf\xE9 du port", 5, 3}, // 8-bit name bytes stay as they are
        {"", 1, 1},                // an empty name is CR LF alone
        {"Wide", 255, 255},
        {"Column", 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The fixture's editor lives through all the cases, so it starts afresh to keep one case's
        // path and state out of the next.
        editor = Editor();
        editor.doc = MakeDoc(c.name, c.w, c.h, [](int32_t x, int32_t y) {
            // Mixes the ends of the 32-bit range and negative values into the grid: cell (0, 0)
            // takes special[0], -1, and cell (1, 2) takes special[9 % 6], INT32_MIN. Cells whose x
            // + y is not a multiple of 3 get a value that tells their position.
            const int32_t special[] = {-1, 300, INT32_MAX, INT32_MIN, 0, 7};
            return (x + y) % 3 == 0 ? special[(x * 7 + y) % 6] : x * 1000 + y;
        });
        const MapDocument written = editor.doc;
        editor.docState = DocumentState::Unsaved;
        SaveMap(editor, prompter, QStringLiteral("a.map"));
        ASSERT_EQ(editor.docState, DocumentState::Saved);
        const QByteArray first = ReadAll(path("a.map"));
        // The 10 is the CR LF plus the two 4-byte sizes.
        EXPECT_EQ(first.size(), c.name.size() + 10 + 4 * c.w * c.h);
        EXPECT_EQ(first.left(c.name.size() + 2), c.name + "\r\n");

        // A fresh editor, so that what is compared below can only come from the file.
        Editor loaded;
        LoadMap(loaded, prompter, QStringLiteral("a.map"));
        ASSERT_EQ(loaded.docState, DocumentState::Saved);
        EXPECT_EQ(loaded.doc.filePath, QStringLiteral("a.map"));
        EXPECT_EQ(loaded.doc.name, written.name);
        EXPECT_EQ(loaded.doc.width, c.w);
        EXPECT_EQ(loaded.doc.height, c.h);
        EXPECT_EQ(loaded.doc.tiles.cells, written.tiles.cells);
        EXPECT_EQ(loaded.doc.previewTiles.cells, MakeGrid(c.w, c.h).cells);

        // Saving the loaded map again shows that nothing was lost or normalised on the way in, the
        // 8-bit name bytes included.
        SaveMap(loaded, prompter, QStringLiteral("b.map"));
        EXPECT_EQ(ReadAll(path("b.map")), first);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MapFileTest, NameLineEndsAtAnyTerminator) {
    struct Case {
        const char* what;
        QByteArray terminator;
    };
    const Case cases[] = {
        {"CR LF", "\r\n"},
        {"LF", "\n"},
        {"CR", "\r"},
        {"NUL", QByteArray(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After a lone CR the next byte is the 02 of the width. Were it swallowed as part of the
        // line end, both sizes and the cells would shift by one byte.
        WriteAll(path("t.map"), "Town" + c.terminator + Le(2) + Le(1) + Le(7) + Le(-3));
        Editor loaded;
        LoadMap(loaded, prompter, QStringLiteral("t.map"));
        ASSERT_EQ(loaded.docState, DocumentState::Saved);
        EXPECT_EQ(loaded.doc.name, QByteArray("Town"));
        EXPECT_EQ(loaded.doc.width, 2);
        EXPECT_EQ(loaded.doc.height, 1);
        EXPECT_EQ(loaded.doc.tiles.at(0, 0), 7);
        EXPECT_EQ(loaded.doc.tiles.at(1, 0), -3);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MapFileTest, ShortFileReadsMissingCellsAsZero) {
    // 3 x 2 with two whole cells and a 2-byte fragment of the third.
    WriteAll(path("short.map"), "S\r\n" + Le(3) + Le(2) + Le(11) + Le(-5) + QByteArray("\x34\x12"));
    LoadMap(editor, prompter, QStringLiteral("short.map"));
    ASSERT_EQ(editor.docState, DocumentState::Saved);
    EXPECT_EQ(editor.doc.tiles.at(0, 0), 11);
    EXPECT_EQ(editor.doc.tiles.at(1, 0), -5);
    // The fragment 34 12 supplies the two low bytes and the missing high bytes count as zero.
    EXPECT_EQ(editor.doc.tiles.at(2, 0), 0x1234);
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(editor.doc.tiles.at(x, 1), 0);

    // Header only: a 255 x 255 map of zeros.
    WriteAll(path("empty.map"), "E\r\n" + Le(255) + Le(255));
    // 255 * 255 = 65025 cells is also the most that a file with missing cells may declare, as the
    // damaged-size cases below show.
    LoadMap(editor, prompter, QStringLiteral("empty.map"));
    ASSERT_EQ(editor.doc.width, 255);
    EXPECT_EQ(editor.doc.tiles.cells, MakeGrid(255, 255).cells);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MapFileTest, ExtraBytesAfterTheCellsAreIgnored) {
    WriteAll(path("long.map"), "L\r\n" + Le(1) + Le(2) + Le(4) + Le(9) + Le(77) + "junk");
    LoadMap(editor, prompter, QStringLiteral("long.map"));
    ASSERT_EQ(editor.docState, DocumentState::Saved);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(editor.doc.tiles.cells, (std::vector<int32_t>{4, 9}));
    // The trailing bytes are not carried along: a new save writes the two declared cells and
    // nothing after them.
    SaveMap(editor, prompter, QStringLiteral("again.map"));
    EXPECT_EQ(ReadAll(path("again.map")), "L\r\n" + Le(1) + Le(2) + Le(4) + Le(9));
}

TEST_F(MapFileTest, CellsBeyondABlockAreReadInOrder) {
    // More cells than one read block, with the last row cut short.
    const int32_t w = 300, h = 70;
    // The file declares 300 * 70 = 21000 cells but holds 20990, so the last ten of row 69, x from
    // 290 to 299, must read as 0. A width above 255 is fine here because the cell count stays
    // under 65025.
    QByteArray bytes = "B\r\n" + Le(w) + Le(h);
    for (int32_t i = 0; i < w * h - 10; ++i)
        bytes += Le(i);
    WriteAll(path("big.map"), bytes);
    LoadMap(editor, prompter, QStringLiteral("big.map"));
    ASSERT_EQ(editor.docState, DocumentState::Saved);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The value written at each place is its row-by-row index, for example 605 at (5, 2),
            // so a block that is skipped, repeated or misplaced shows at the first wrong cell.
            const int32_t i = y * w + x;
            ASSERT_EQ(editor.doc.tiles.at(x, y), i < w * h - 10 ? i : 0) << x << "," << y;
        }
}

TEST_F(MapFileTest, DamagedSizesAreRejectedAndChangeNothing) {
    struct Case {
        const char* what;
        QByteArray bytes;
        bool accepted;
    };
    const QByteArray fullCells300(4 * 300 * 300, '\x01');
    // Up to 65025 cells a file may be short; above that its cells must be complete. So 300 x 300
    // passes with 360000 cell bytes and fails with 359999. In the absurd case INT32_MAX *
    // INT32_MAX would wrap to 1 in 32 bits and match the single cell present, so the count needs a
    // wider type.
    const Case cases[] = {
        {"width 0", "D\r\n" + Le(0) + Le(5), false},
        {"height 0", "D\r\n" + Le(5) + Le(0), false},
        {"negative width", "D\r\n" + Le(-1) + Le(5), false},
        {"negative height", "D\r\n" + Le(5) + Le(INT32_MIN), false},
        {"ends after the name", "D\r\n", false},
        {"absurd size", "D\r\n" + Le(INT32_MAX) + Le(INT32_MAX) + Le(1), false},
        {"one cell too many for a short file", "D\r\n" + Le(65026) + Le(1), false},
        {"largest short file", "D\r\n" + Le(65025) + Le(1), true},
        {"large and complete", "D\r\n" + Le(300) + Le(300) + fullCells300, true},
        {"large and one byte short", "D\r\n" + Le(300) + Le(300) + fullCells300.chopped(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        // Set again for each case, since an accepted file replaces the editor's map.
        SetKeptMap();
        WriteAll(path("d.map"), c.bytes);
        LoadMap(editor, prompter, QStringLiteral("d.map"));
        if (c.accepted) {
            EXPECT_EQ(editor.docState, DocumentState::Saved);
            EXPECT_EQ(editor.doc.filePath, QStringLiteral("d.map"));
            EXPECT_TRUE(prompter.messages().isEmpty());
        } else {
            ExpectKeptMap();
            EXPECT_EQ(prompter.messages(), QStringList{kLoadFailure});
        }
        // The reader alone says why it refused.
        QBuffer buffer;
        // QBuffer ignores setData once it is open, so the data goes in first.
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        MapDocument read;
        QString reason;
        EXPECT_EQ(ReadMapFile(buffer, read, &reason), c.accepted);
        // Every refusal in the table gives the same reason, and success leaves the string empty.
        EXPECT_EQ(reason, c.accepted ? QString() : kMapSizeOutOfRangeReason);
    }
}

TEST_F(MapFileTest, UnreadablePathsFailToLoad) {
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("folder.map")));
    for (const QString& p :
         {QStringLiteral("folder.map"), QStringLiteral("missing.map"), QString()}) {
        SCOPED_TRACE(p.toStdString());
        // Earlier failures would otherwise stay in the list, which is compared as a whole with a
        // single message.
        prompter.shown.clear();
        SetKeptMap();
        LoadMap(editor, prompter, p);
        ExpectKeptMap();
        EXPECT_EQ(prompter.messages(), QStringList{kLoadFailure});
    }
}

// --- Saving and its failures (the extension rule and the replace question: save_as_test.cpp) ---

TEST_F(MapFileTest, SavingOverAFolderFails) {
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("level.map")));
    SetKeptMap();
    SaveMapAs(editor, prompter, QStringLiteral("level.map"));
    ExpectKeptMap();
    EXPECT_EQ(prompter.messages(), QStringList{kSaveFailure}); // no question before it
    EXPECT_TRUE(QFileInfo(path("level.map")).isDir());
    // The folder level.map itself is not listed, so an empty result means the failed save left no
    // file behind.
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST_F(MapFileTest, SavingIntoAMissingFolderFails) {
    SetKeptMap();
    SaveMap(editor, prompter, QStringLiteral("nowhere/level.map"));
    ExpectKeptMap();
    EXPECT_EQ(prompter.messages(), QStringList{kSaveFailure});
    // An empty path fails like a missing folder. The messages are not cleared in between, so the
    // second failure adds to the first.
    SaveMap(editor, prompter, QString());
    ExpectKeptMap();
    EXPECT_EQ(prompter.messages(), (QStringList{kSaveFailure, kSaveFailure}));
}

// The old file is kept (safe_write_test.cpp); the user sees the failure after the question,
// and the map stays unsaved with its old file.
TEST_F(MapFileTest, AFailedWriteAfterYesShowsTheFailureAndKeepsTheMapUnsaved) {
    WriteAll(path("level.map"), "Old\r\n" + Le(1) + Le(1) + Le(42));
    editor.doc = MakeDoc("Big", 200, 200);
    editor.doc.filePath = QStringLiteral("keep.map");
    editor.docState = DocumentState::Unsaved;
    prompter.answers = {Answer::Yes};
    {
        // The map needs 5 + 8 + 4 * 200 * 200 = 160013 bytes, so the write cannot finish under the
        // limit. The inner block confines the limit to this one save.
        FileSizeLimit limit(64);
        // Without an active limit the save would simply succeed, and the checks below would fail
        // for the wrong reason.
        ASSERT_TRUE(limit.active());
        SaveMapAs(editor, prompter, QStringLiteral("level.map"));
    }
    EXPECT_EQ(prompter.messages(),
              (QStringList{"Error: File already exists. Replace it ?", kSaveFailure}));
    EXPECT_EQ(editor.doc.filePath, QStringLiteral("keep.map"));
    EXPECT_EQ(editor.docState, DocumentState::Unsaved);
}

TEST_F(MapFileTest, ReadOnlyTargetIsNotReplaced) {
    WriteAll(path("ro.map"), "locked");
    ASSERT_TRUE(QFile::setPermissions(path("ro.map"), QFileDevice::ReadOwner));
    SetKeptMap();
    // Yes is scripted so that, if the replace question comes, the refusal is due to the file's
    // permissions and not to the answer.
    prompter.answers = {Answer::Yes};
    SaveMapAs(editor, prompter, QStringLiteral("ro.map"));
    ExpectKeptMap();
    // Only the last message is checked, which leaves open whether a question came before it.
    EXPECT_EQ(prompter.messages().last(), kSaveFailure);
    EXPECT_EQ(ReadAll(path("ro.map")), QByteArray("locked"));
    // No partly written file may remain beside the untouched one.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"ro.map"});
}

TEST_F(MapFileTest, ChooseMapSavePathShowsTheMapDialog) {
    prompter.files = {QStringLiteral("map/chosen")};
    // The chosen path comes back as it is; no .map extension is added at this step.
    EXPECT_EQ(ChooseMapSavePath(prompter), QStringLiteral("map/chosen"));
    // The single scripted path is used up by the first call, so this one gets none and returns an
    // empty string.
    EXPECT_EQ(ChooseMapSavePath(prompter), QString()); // cancelled
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const ScriptedPrompter::Shown& s : prompter.shown) {
        EXPECT_EQ(s.kind, QStringLiteral("save"));
        EXPECT_EQ(s.title, QStringLiteral("Save as..."));
        EXPECT_EQ(s.text, QStringLiteral("map"));
        EXPECT_EQ(s.filter.label, QStringLiteral("Map (*.map)"));
        EXPECT_EQ(s.filter.pattern, QStringLiteral("*.map"));
    }
}
