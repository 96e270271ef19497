/*
 * Checks the #define lines that project settings become, both as text from SettingsIncludeText and
 * as the settings.inc that WriteSettingsInclude puts on disk. Tests run in a temporary folder with
 * a real 12 x 8 map, because the name in the map line is read out of the map file and not taken
 * from its path. Comparisons are byte for byte: tabs, CRLFs and the unterminated direction line
 * all belong to the format.
 */
#include "project/settings_include.h"
#include "tests/test_support.h"

#include <QFile>
#include <sys/stat.h>

namespace {

class SettingsInclude : public InTempDir {
  protected:
    void SetUp() override {
        // The base goes first, since the relative paths below must land in the temporary folder.
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkdir("map"));
        WriteAll("map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    }
};

// Positions and offsets are in cells; the text under test multiplies them by 8 to get pixels.
ProjectSettings Settings(int32_t x, int32_t y, int32_t ox, int32_t oy, const QByteArray& map,
                         int32_t direction) {
    ProjectSettings s;
    s.new_game_x = x;
    s.new_game_y = y;
    s.new_game_offset_x = ox;
    s.new_game_offset_y = oy;
    s.new_game_map = map;
    s.new_game_direction = direction;
    return s;
}

} // namespace

TEST_F(SettingsInclude, PositionsInPixelsTheMapNameAndTheDirectionLast) {
    ASSERT_TRUE(WriteSettingsInclude(Settings(3, 2, 0, 5, "map\\town.map", 2)));
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t24\r\n"
                                       "#define new_game_y\t16\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t40\r\n"
                                       "#define new_game_map\tmap_town\r\n"
                                       "#define new_game_direction\tplayer_up");
    // Writing again replaces the whole file. The empty map name drops its line, and 11, 7, 20 and
    // 24 cells become 88, 56, 160 and 192 pixels.
    ASSERT_TRUE(WriteSettingsInclude(Settings(11, 7, 20, 24, "", 1)));
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t88\r\n"
                                       "#define new_game_y\t56\r\n"
                                       "#define new_game_offset_x\t160\r\n"
                                       "#define new_game_offset_y\t192\r\n"
                                       "#define new_game_direction\t(player_left)");
    // Products in 64 bits.
    EXPECT_TRUE(SettingsIncludeText(Settings(INT32_MAX, INT32_MIN, -1, 0, "", 0), "")
                    .startsWith("#define new_game_x\t17179869176\r\n"
                                "#define new_game_y\t-17179869184\r\n"
                                "#define new_game_offset_x\t-8\r\n"));
    // After two writes no temporary or backup file may be left beside the result.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"settings.inc"});
}

TEST_F(SettingsInclude, EachDirectionHasItsLineAndOthersNone) {
    const QByteArray lines = "#define new_game_x\t0\r\n#define new_game_y\t0\r\n"
                             "#define new_game_offset_x\t0\r\n#define new_game_offset_y\t0\r\n";
    const std::pair<int32_t, QByteArray> cases[] = {
        {0, "#define new_game_direction\tplayer_down"},
        {1, "#define new_game_direction\t(player_left)"},
        {2, "#define new_game_direction\tplayer_up"},
        {3, "#define new_game_direction\t(player_right)"},
        {4, ""},
        {-1, ""},
    };
    for (const auto& [direction, line] : cases) {
        // A direction outside 0..3 is no error: the write succeeds and the file ends with the CRLF
        // of the offset line.
        ASSERT_TRUE(WriteSettingsInclude(Settings(0, 0, 0, 0, "", direction)));
        EXPECT_EQ(ReadAll("settings.inc"), lines + line) << direction;
    }
}

TEST_F(SettingsInclude, TheStartMapOpensWithEitherSeparatorOrIsLeftOut) {
    // A FIFO in place of the map has no writer: reading it must not wait for one.
    ASSERT_EQ(mkfifo("map/pipe.map", 0600), 0);
    // The explicit length 14 keeps the NUL and the x after the 12 characters of the path. A lookup
    // that stopped at the NUL would find town.map and wrongly give a line.
    const std::pair<QByteArray, bool> cases[] = {
        {"map\\town.map", true},  {"map/town.map", true},
        {"map\\", false},         {"", false},
        {"map\\gone.map", false}, {"map\\pipe.map", false},
        {"map", false},           {QByteArray("map\\town.map\0x", 14), false},
    };
    for (const auto& [stored, hasLine] : cases) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(SettingsIncludeText(Settings(0, 0, 0, 0, stored, 0)).contains("new_game_map"),
                  hasLine);
    }
    // The name line ends at its terminator, whatever follows.
    WriteAll("map/odd.map", "Odd One\rrest");
    // Direction 9 has no line, which leaves the map line last, where endsWith can check it
    // together with its CRLF.
    EXPECT_TRUE(SettingsIncludeText(Settings(0, 0, 0, 0, "map\\odd.map", 9))
                    .endsWith("#define new_game_map\tmap_Odd One\r\n"));
    // Relative to the project folder it is given.
    EXPECT_EQ(ResolveProjectPath("map\\town.map", "/game"), "/game/map/town.map");
}
