// The assembler syntaxes: the label each makes of a map's name, any bytes as data lines, the
// map's binary form and export text, and settings.inc in each syntax.
#include "io/asm_syntax.h"
#include "map/map_export.h"
#include "project/settings_include.h"
#include "tests/test_support.h"

#include <QBuffer>

namespace {

// The cell values go in as 32-bit numbers without a range check, so a test can place -1 or 256 in
// a map.
MapDocument Map(const QByteArray& name, int32_t width, int32_t height,
                const std::function<int32_t(int32_t, int32_t)>& cell) {
    MapDocument doc;
    ResetMapDocument(doc, name, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            doc.tiles.at(x, y) = cell(x, y);
    return doc;
}

// The export as the editor writes it, caught in memory, to compare MapExportText with. A failed
// write is recorded as a test failure, but the bytes so far are still returned.
QByteArray DotExport(const MapDocument& doc) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteExportFile(buffer, doc));
    return bytes;
}

} // namespace

TEST(AsmSyntaxTest, NamesRoundTripAndAnUnknownOneIsRefused) {
    // Pins the order of the names as well as the set.
    EXPECT_EQ(AsmSyntaxNames(), (QStringList{"dot", "db", "sdas", "c"}));
    for (const QString& name : AsmSyntaxNames()) {
        AsmSyntax syntax;
        ASSERT_TRUE(AsmSyntaxFromName(name, &syntax)) << name.toStdString();
        EXPECT_EQ(AsmSyntaxName(syntax), name);
    }
    // Names are matched by case, and an empty one does not fall back to a default.
    AsmSyntax syntax;
    EXPECT_FALSE(AsmSyntaxFromName(QStringLiteral("DB"), &syntax));
    EXPECT_FALSE(AsmSyntaxFromName(QString(), &syntax));
}

TEST(AsmSyntaxTest, EachSyntaxWritesBytesAsItsDataLinesUnderTheLabel) {
    // The length is given because the first byte is 0, which would end the data of a plain C
    // string.
    const QByteArray bytes("\x00\x0A\xFF\x80\x01", 5);
    // `firstLine` is the number of bytes on a shorter first line, and 0 means there is none. With
    // 3 a line and 1 on the first, five bytes split as 1, 3, 1. The last C case fills its line
    // exactly, which must give neither an empty line nor a trailing comma. Dot ends its lines with
    // "\r\n", the others with "\n".
    const struct {
        AsmSyntax syntax;
        qsizetype perLine, firstLine;
        const char* text;
    } cases[] = {
        {AsmSyntax::Dot, 2, 0, "lbl:\r\n\t.db $00,$0A\r\n\t.db $FF,$80\r\n\t.db $01\r\n"},
        {AsmSyntax::Db, 16, 0, "lbl:\n\tdb $00,$0A,$FF,$80,$01\n"},
        {AsmSyntax::Db, 3, 1, "lbl:\n\tdb $00\n\tdb $0A,$FF,$80\n\tdb $01\n"},
        {AsmSyntax::Sdas, 4, 2, "\t.globl lbl\nlbl::\n\t.db 0x00,0x0A\n\t.db 0xFF,0x80,0x01\n"},
        {AsmSyntax::C, 2, 0,
         "const unsigned char lbl[] = {\n\t0x00, 0x0A,\n\t0xFF, 0x80,\n\t0x01\n};\n"},
        {AsmSyntax::C, 5, 0, "const unsigned char lbl[] = {\n\t0x00, 0x0A, 0xFF, 0x80, 0x01\n};\n"},
    };
    for (const auto& c : cases) {
        // The count is part of the trace because Db and C each appear twice.
        SCOPED_TRACE(AsmSyntaxName(c.syntax).toStdString() + " " + std::to_string(c.perLine));
        EXPECT_EQ(AsmDataText(c.syntax, "lbl", bytes, c.perLine, c.firstLine), c.text);
    }
}

TEST(AsmSyntaxTest, LabelsFollowEachSyntaxsRules) {
    const QByteArray maxSdas(251, 'a'); // "map_" and 251: the 255 sdasz80 keeps apart
    const QByteArray maxC(250, 'a');    // SDCC adds "_": 254
    // Labels are "map_" and the name in lower case with its spaces as underscores. Dot keeps the
    // hyphen and the tab, and lowers 0xC9 to 0xE9 as Latin-1 does. An empty name is no error: it
    // gives "map_". Each length limit is tried at its last accepted length and at one character
    // more, so 4 + 251 = 255 passes for sdas and 256 does not.
    const struct {
        AsmSyntax syntax;
        QByteArray name;
        QByteArray label;      // empty: refused
        const char* reasonHas; // in the refusal
    } cases[] = {
        {AsmSyntax::Dot, "My Town", "map_my_town", ""},
        {AsmSyntax::Dot, "Route-1\t\xC9", "map_route-1\t\xE9", ""}, // dot takes every name
        {AsmSyntax::Db, "My Town 2", "map_my_town_2", ""},
        {AsmSyntax::Db, "", "map_", ""},
        {AsmSyntax::Db, QByteArray(600, 'Z'), "map_" + QByteArray(600, 'z'), ""},
        {AsmSyntax::Db, "Route-1", "", "makes no db label: it holds \"-\", and a label"},
        {AsmSyntax::Sdas, "Caf\xC9", "", "makes no sdas label: it holds \"\xC9\""},
        {AsmSyntax::C, "a\tb", "", "it holds the byte 0x09"},
        {AsmSyntax::Sdas, maxSdas, "map_" + maxSdas, ""},
        {AsmSyntax::Sdas, maxSdas + 'a', "", "are 256 characters, more than the 255 that sdasz80"},
        {AsmSyntax::C, maxC, "map_" + maxC, ""},
        {AsmSyntax::C, maxC + 'a', "", "are 255 characters, more than the 254 that SDCC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AsmSyntaxName(c.syntax).toStdString() + " " + c.name.left(20).toStdString());
        // The old value shows that a refusal leaves the caller's label untouched.
        QByteArray label = "old";
        QString reason;
        EXPECT_EQ(AsmMapLabel(c.syntax, c.name, &label, &reason), !c.label.isEmpty());
        if (c.label.isEmpty()) {
            EXPECT_EQ(label, "old");
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reasonHas))) << reason.toStdString();
            // Only the first 20 characters are looked for, read as Latin-1, so a name with a byte
            // above 0x7F must also appear readably in the reason.
            EXPECT_TRUE(reason.contains(QString::fromLatin1(c.name.left(20))));
        } else {
            EXPECT_EQ(label, c.label);
        }
    }
    // asm80 ignores letter case, the others don't.
    EXPECT_EQ(AsmLabelKey(AsmSyntax::Dot, "map_town"), AsmLabelKey(AsmSyntax::Dot, "map_TOWN"));
    EXPECT_NE(AsmLabelKey(AsmSyntax::Db, "map_town"), AsmLabelKey(AsmSyntax::Db, "map_TOWN"));
}

TEST(MapBinaryFormTest, SizeThenCellsRowByRowAndNothingThatIsNotAByte) {
    // The cells are 0, 1, 2 and then 10, 11, 12, so mixing up rows and columns would change the
    // bytes.
    const MapDocument doc = Map("t", 3, 2, [](int32_t x, int32_t y) { return x + 10 * y; });
    QByteArray bytes;
    QString reason;
    ASSERT_TRUE(MapBinaryForm(doc, &bytes, &reason));
    // Width and height come first, one byte each. The explicit length of 8 is needed because the
    // first cell is a zero byte.
    EXPECT_EQ(bytes, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\x0C", 8));
    // A negative tile is the $FF the .db lines hold.
    ASSERT_TRUE(
        MapBinaryForm(Map("t", 1, 1, [](int32_t, int32_t) { return -1; }), &bytes, &reason));
    EXPECT_EQ(bytes, QByteArray("\x01\x01\xFF", 3));

    // The first cell above 255, row by row, is named; nothing is given.
    bytes = "old";
    EXPECT_FALSE(MapBinaryForm(Map("t", 4, 3,
                                   [](int32_t x, int32_t y) {
                                       // Two cells are too large: (3, 1) with 259 and (1, 2) with
                                       // 257. Going row by row meets (3, 1) first, while going
                                       // column by column would name (1, 2). The other cells hold
                                       // 255, the largest value that fits.
                                       return (x == 1 && y == 2) || (x == 3 && y == 1) ? 256 + x
                                                                                       : 255;
                                   }),
                               &bytes, &reason));
    EXPECT_EQ(reason, "Cell (3, 1) holds tile 259, which is above 255 and can't be a byte");
    EXPECT_EQ(bytes, "old");
    // Each cell would fit here; the width alone is refused, as it has to go into one byte too.
    EXPECT_FALSE(
        MapBinaryForm(Map("t", 256, 1, [](int32_t, int32_t) { return 0; }), &bytes, &reason));
    EXPECT_EQ(reason, "The map is 256 x 1 cells; a byte holds a side of at most 255");
}

TEST(MapBinaryFormTest, EveryExportTextHoldsTheBinaryFormAndDotIsTheEditorsExport) {
    // The first map's values pass 255 and wrap, the second has the longest sides allowed, and the
    // third is a single cell. In "Edge" the tiles 255 and -1 alternate, and both must come out as
    // $FF.
    const MapDocument maps[] = {
        Map("My Town", 12, 8, [](int32_t x, int32_t y) { return (x * 31 + y) % 256; }),
        Map("Edge", 255, 255, [](int32_t x, int32_t y) { return (x + y) % 2 ? 255 : -1; }),
        Map("x", 1, 1, [](int32_t, int32_t) { return 0; }),
    };
    for (const MapDocument& doc : maps) {
        SCOPED_TRACE(doc.name.toStdString());
        QByteArray text;
        QString reason;
        ASSERT_TRUE(MapExportText(AsmSyntax::Dot, doc, &text, &reason));
        // Compared inside EXPECT_TRUE, so a mismatch in the 65,025 cells of "Edge" doesn't print
        // both texts.
        EXPECT_TRUE(text == DotExport(doc));
        QByteArray binary;
        ASSERT_TRUE(MapBinaryForm(doc, &binary, &reason));
        QByteArray label;
        ASSERT_TRUE(AsmMapLabel(AsmSyntax::Db, doc.name, &label, &reason));
        ASSERT_TRUE(MapExportText(AsmSyntax::Db, doc, &text, &reason));
        // The first line takes the 2 size bytes and each later line takes one row's `width` bytes,
        // which ties the export text to the binary form byte for byte.
        EXPECT_TRUE(text == AsmDataText(AsmSyntax::Db, label, binary, doc.width, 2));
        // For "Town"-sized maps of 8 rows that makes 10 lines; for "Edge" it is 257.
        EXPECT_EQ(text.count('\n'), 2 + doc.height); // the label, the size, a line a row
    }
    // No text for a map that has no binary form or no label.
    QByteArray text = "old";
    QString reason;
    // The second cell is 256, so the binary form fails although the name is fine for dot.
    EXPECT_FALSE(MapExportText(AsmSyntax::Dot,
                               Map("t", 2, 1, [](int32_t x, int32_t) { return 255 + x; }), &text,
                               &reason));
    // The reverse case: the cell fits, but the hyphen makes no C label.
    EXPECT_FALSE(MapExportText(AsmSyntax::C, Map("a-b", 1, 1, [](int32_t, int32_t) { return 0; }),
                               &text, &reason));
    // Checked after both calls, so neither refusal may have touched the text.
    EXPECT_EQ(text, "old");
}

class SettingsSyntaxTest : public InTempDir {};

TEST_F(SettingsSyntaxTest, EachSyntaxNamesTheStartMapByItsExportsLabel) {
    // The map's name differs from its file's name, which shows that the label is made from the
    // name stored in the map.
    WriteAll("start.map", MapFileBytes("Village Two", 12, 8, [](int32_t, int32_t) { return 0; }));
    ProjectSettings settings;
    settings.new_game_map = "start.map";
    // Positions and offsets are given in cells of 8 pixels and written in pixels: 3 becomes 24, 2
    // becomes 16 and the offset 5 becomes 40.
    settings.new_game_x = 3;
    settings.new_game_y = 2;
    settings.new_game_offset_x = 0;
    settings.new_game_offset_y = 5;
    settings.new_game_direction = int32_t(PlayerDirection::Left);
    // The dot text is taken from SettingsIncludeText, so that case checks that both functions
    // agree; the other three are spelled out. C also needs the map declared before its name can be
    // used, hence the extern line.
    const struct {
        AsmSyntax syntax;
        QByteArray text;
    } cases[] = {
        {AsmSyntax::Dot, SettingsIncludeText(settings)},
        {AsmSyntax::Db, "new_game_x:\tequ\t24\nnew_game_y:\tequ\t16\nnew_game_offset_x:\tequ\t0\n"
                        "new_game_offset_y:\tequ\t40\nnew_game_map:\tequ\tmap_village_two\n"
                        "new_game_direction:\tequ\tplayer_left\n"},
        {AsmSyntax::Sdas, "new_game_x = 24\nnew_game_y = 16\nnew_game_offset_x = 0\n"
                          "new_game_offset_y = 40\nnew_game_map = map_village_two\n"
                          "new_game_direction = player_left\n"},
        {AsmSyntax::C, "#ifndef BRINDLE_SETTINGS_INC\n#define BRINDLE_SETTINGS_INC\n"
                       "extern const unsigned char map_village_two[];\n"
                       "#define new_game_x\t24\n#define new_game_y\t16\n"
                       "#define new_game_offset_x\t0\n#define new_game_offset_y\t40\n"
                       "#define new_game_map\tmap_village_two\n"
                       "#define new_game_direction\tplayer_left\n#endif\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AsmSyntaxName(c.syntax).toStdString());
        QByteArray text;
        QString reason;
        ASSERT_TRUE(SettingsIncludeTextIn(c.syntax, settings, QString(), &text, &reason));
        EXPECT_EQ(text, c.text);
        // The file must hold the same text that the call above returned, and each pass replaces
        // the file of the one before.
        ASSERT_TRUE(WriteSettingsIncludeIn(c.syntax, settings, QString(), &reason));
        EXPECT_EQ(ReadAll("settings.inc"), c.text);
    }
    // The dot form keeps the name as it stands.
    EXPECT_TRUE(cases[0].text.contains("#define new_game_map\tmap_Village Two\r\n"));

    // No start map and no direction: neither line, in every syntax.
    settings.new_game_map = "gone.map";
    settings.new_game_direction = 7;
    QByteArray text;
    // The reason may be null when the caller doesn't want it.
    ASSERT_TRUE(SettingsIncludeTextIn(AsmSyntax::Sdas, settings, QString(), &text, nullptr));
    EXPECT_EQ(text, "new_game_x = 24\nnew_game_y = 16\nnew_game_offset_x = 0\n"
                    "new_game_offset_y = 40\n");

    // A start map whose name makes no label: refused with the map and the reason, and
    // settings.inc is left as it was.
    WriteAll("bad.map", MapFileBytes("Route-1", 12, 8, [](int32_t, int32_t) { return 0; }));
    settings.new_game_map = "bad.map";
    // This is the C text from the loop's last pass, so the comparison below has real content to
    // protect.
    const QByteArray before = ReadAll("settings.inc");
    QString reason;
    EXPECT_FALSE(WriteSettingsIncludeIn(AsmSyntax::Db, settings, QString(), &reason));
    EXPECT_TRUE(reason.startsWith("The start map \"bad.map\": The map's name \"Route-1\" makes no "
                                  "db label"))
        << reason.toStdString();
    EXPECT_EQ(ReadAll("settings.inc"), before);
    // The same map is accepted for dot, which writes the name as it stands and needs no valid
    // label.
    EXPECT_TRUE(WriteSettingsIncludeIn(AsmSyntax::Dot, settings, QString(), &reason));
}
