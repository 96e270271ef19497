/*
 * Runs the real brindle-cli in a temporary folder and checks its exit code, its two output streams
 * and the files it leaves behind. A test first writes its maps, tileset or database, then starts
 * the tool through Run(), which keeps standard error for the checks that follow. Tests that need a
 * shell redirection, a size limit or make start the process through the helpers of cli_run.h and
 * look at the CliRun itself. The codes expected are 0 for success, 1 for work that failed and 2
 * for wrong usage. The last test drives the editor's own commands first and then compares the
 * tool's files with the editor's, byte for byte.
 */
#include "map/map_export.h"
#include "shell/file_commands.h"
#include "tests/cli_run.h"
#include "tests/shell_fixture.h"
#include "tests/test_support.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// A 12 x 8 map whose left half is tile 1 and right half tile 2.
QByteArray TwoTilesMap(const QByteArray& name = "Two Tiles") {
    return MapFileBytes(name, 12, 8, [](int32_t x, int32_t) { return x < 6 ? 1 : 2; });
}

// The export expected for TwoTilesMap() under its default name: the label is the name in lower
// case with '_' for the space, then come width and height in hex ($0C,$08 is 12 by 8), then one
// .db line per row. Lines end in CR LF.
QByteArray TwoTilesExport() {
    QByteArray expected = "map_two_tiles:\r\n\t.db $0C,$08\r\n";
    for (int y = 0; y < 8; ++y)
        expected += "\t.db $01,$01,$01,$01,$01,$01,$02,$02,$02,$02,$02,$02\r\n";
    return expected;
}

// The child process gets no working directory of its own, so it inherits the test's, and relative
// names such as "two.map" mean the same file to both.
class CliTest : public InTempDir {
  protected:
    // Returns the exit code and fills `out` only when asked. `errors` is replaced by each run, so
    // it must be checked before the next one.
    int Run(const QStringList& args, QByteArray* out = nullptr) {
        const CliRun run = RunCli(args);
        if (out)
            *out = run.out;
        errors = run.err;
        return run.code;
    }
    void WriteMap() { WriteAll("two.map", TwoTilesMap()); }
    QByteArray errors;
};

} // namespace

TEST_F(CliTest, InfoExportAndScreenshot) {
    WriteMap();
    QByteArray out;
    ASSERT_EQ(Run({"info", "two.map"}, &out), 0) << errors.toStdString();
    EXPECT_EQ(out, "name: Two Tiles\nwidth: 12\nheight: 8\ndistinct tiles: 2\n"
                   "smallest tile: 1\nlargest tile: 2\n");

    ASSERT_EQ(Run({"export", "two.map", "two.z80"}), 0) << errors.toStdString();
    // The text ends in a line feed, so split() adds an empty piece after the ten lines (label,
    // size and eight rows), which makes 11. The CR of each line stays at the end of its piece.
    const QList<QByteArray> lines = ReadAll("two.z80").split('\n');
    ASSERT_EQ(lines.size(), 11); // ten lines, each ended by CR LF
    EXPECT_EQ(lines[0], "map_two_tiles:\r");
    EXPECT_EQ(lines[1], "\t.db $0C,$08\r");
    EXPECT_EQ(lines[2], "\t.db $01,$01,$01,$01,$01,$01,$02,$02,$02,$02,$02,$02\r");

    ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));
    ASSERT_EQ(Run({"screenshot", "two.map", "two.png", "--tileset", "tiles.bmp"}), 0)
        << errors.toStdString();
    const QImage shot(QStringLiteral("two.png"));
    // Twelve by eight cells of 8 x 8 pixels give 96 x 64.
    ASSERT_EQ(shot.size(), QSize(96, 64));
    // Pixel (3, 3) lies in cell (0, 0), in the left half. Pixel (90, 60) lies in cell (90 / 8, 60
    // / 8) = (11, 7), the last one, in the right half.
    EXPECT_EQ(shot.pixel(3, 3), TileColour(1));
    EXPECT_EQ(shot.pixel(90, 60), TileColour(2));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CliTest, FailuresEndWithAnErrorCode) {
    EXPECT_EQ(Run({"info", "missing.map"}), 1);
    EXPECT_EQ(errors, "ReadFile() error: Can't load map. \"missing.map\": No such file or "
                      "directory\n");
    WriteMap();
    // Without --tileset the tool looks for tiles/tiles.bmp under the current folder, which this
    // test never makes.
    EXPECT_EQ(Run({"screenshot", "two.map", "two.png"}), 1) << "no tileset here";
    EXPECT_EQ(errors, "LoadImage() error: Can't locate \"tiles/tiles.bmp\": No such file or "
                      "directory\n");
    EXPECT_FALSE(QFile::exists("two.png"));
    EXPECT_EQ(Run({"export", "two.map", "no/such/folder/two.z80"}), 1);
    EXPECT_TRUE(errors.startsWith("OpenFile() error: Can't export map. "
                                  "\"no/such/folder/two.z80\": "))
        << errors.toStdString();
    // An unknown verb and a missing verb are usage errors, so they give 2, where the failures
    // above give 1.
    EXPECT_EQ(Run({"frobnicate", "two.map"}), 2);
    EXPECT_EQ(Run({}), 2);
}

TEST_F(CliTest, UsageIsCheckedBeforeAnyFileIsTouched) {
    // Every input named here is missing and every output is either new or an old file: a
    // usage error must come first, with the usage, and leave the folder as it was.
    WriteAll("old.z80", "old");
    WriteAll("old.tmx", "old tmx");
    WriteAll("old.map", "old map");
    struct Case {
        QStringList args;
        const char* usage; // what standard error must hold
    };
    // The cases cover a missing verb, an unknown one, too few and too many arguments, an unknown
    // option and an option without its value. "export -d" lacks the folder, while "export -d out"
    // has the folder but no map. An option of another verb counts as unknown: to-tmx takes no
    // --layer and from-tmx takes no --tileset.
    const Case cases[] = {
        {{}, "usage: brindle-cli export"},
        {{"frobnicate", "missing.map"}, "unknown verb \"frobnicate\""},
        {{"export"}, "usage: brindle-cli export"},
        {{"export", "missing.map", "out.z80", "extra"}, "too many arguments"},
        {{"export", "-d"}, "usage: brindle-cli export"},
        {{"export", "-d", "out"}, "missing arguments"},
        {{"export", "--frob", "missing.map", "old.z80"}, "usage: brindle-cli export"},
        {{"screenshot", "missing.map"}, "usage: brindle-cli screenshot MAP OUT"},
        {{"screenshot", "missing.map", "out.png", "tiles.bmp"}, "too many arguments"},
        {{"screenshot", "missing.map", "out.png", "--tileset"}, "usage: brindle-cli screenshot"},
        {{"info"}, "usage: brindle-cli info MAP"},
        {{"info", "missing.map", "more.map"}, "too many arguments"},
        {{"settings", "extra"}, "too many arguments"},
        {{"settings", "--frob"}, "usage: brindle-cli settings\n"},
        {{"to-tmx"}, "usage: brindle-cli to-tmx MAP OUT.tmx [--tileset PATH]"},
        {{"to-tmx", "missing.map"}, "missing arguments"},
        {{"to-tmx", "missing.map", "old.tmx", "extra"}, "too many arguments"},
        {{"to-tmx", "missing.map", "old.tmx", "--tileset"}, "usage: brindle-cli to-tmx"},
        {{"to-tmx", "missing.map", "old.tmx", "--layer", "Ground"}, "usage: brindle-cli to-tmx"},
        {{"from-tmx"}, "usage: brindle-cli from-tmx IN.tmx OUT.map [--layer NAME]"},
        {{"from-tmx", "missing.tmx"}, "missing arguments"},
        {{"from-tmx", "missing.tmx", "old.map", "extra"}, "too many arguments"},
        {{"from-tmx", "missing.tmx", "old.map", "--layer"}, "usage: brindle-cli from-tmx"},
        {{"from-tmx", "missing.tmx", "old.map", "--tileset", "t.bmp"},
         "usage: brindle-cli from-tmx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_TRUE(errors.contains(c.usage)) << errors.toStdString();
        // The messages for a file that can't be loaded, located or written hold "Can't", so its
        // absence shows that the missing inputs were never tried.
        EXPECT_FALSE(errors.contains("Can't")) << "a file was tried: " << errors.toStdString();
        // The exact list also catches a new output such as out.z80 or out.png.
        EXPECT_EQ(FilesIn(dir.path()), (QStringList{"old.map", "old.tmx", "old.z80"}));
        EXPECT_EQ(ReadAll("old.z80"), "old");
        EXPECT_EQ(ReadAll("old.tmx"), "old tmx");
        EXPECT_EQ(ReadAll("old.map"), "old map");
    }
}

TEST_F(CliTest, HelpForTheToolAndEachVerbAndTheVersion) {
    QByteArray out;
    ASSERT_EQ(Run({"--help"}, &out), 0);
    const char* const verbs[] = {"export", "screenshot", "info", "to-tmx", "from-tmx", "settings"};
    // The two spaces before the verb and the one after it match its line in the verb list, not a
    // mention inside a longer word.
    for (const char* verb : verbs)
        EXPECT_TRUE(out.contains(QByteArray("  ") + verb + ' ')) << verb;
    for (const char* verb : verbs) {
        ASSERT_EQ(Run({verb, "--help"}, &out), 0) << verb;
        EXPECT_TRUE(out.startsWith(QByteArray("usage: brindle-cli ") + verb)) << out.toStdString();
        EXPECT_TRUE(errors.isEmpty());
    }
    ASSERT_EQ(Run({"screenshot", "--help"}, &out), 0);
    EXPECT_TRUE(out.contains("--tileset PATH"));
    ASSERT_EQ(Run({"--version"}, &out), 0);
    EXPECT_EQ(out, "brindle-cli 0.1\n");
}

TEST_F(CliTest, ExportGoesToTheMapFolderByDefaultOrIntoAFolderForEachMap) {
    WriteMap();
    ASSERT_TRUE(QDir().mkpath("map"));
    ASSERT_EQ(Run({"export", "two.map"}), 0) << errors.toStdString();
    // The file is named after the map's own name, not after two.map, and keeps its capitals and
    // its space; only the label inside is changed to map_two_tiles.
    EXPECT_EQ(ReadAll("map/Two Tiles.z80"), TwoTilesExport());

    WriteAll("b.map", TwoTilesMap("B"));
    ASSERT_TRUE(QDir().mkpath("out"));
    ASSERT_EQ(Run({"export", "-d", "out", "two.map", "b.map"}), 0) << errors.toStdString();
    EXPECT_EQ(ReadAll("out/Two Tiles.z80"), TwoTilesExport());
    EXPECT_TRUE(ReadAll("out/B.z80").startsWith("map_b:\r\n"));
}

TEST_F(CliTest, ExportRefusesANameThatIsNotAPlainFileNameAndGoesOnWithTheOthers) {
    WriteAll("slash.map", TwoTilesMap("../evil"));
    WriteAll("backslash.map", TwoTilesMap("a\\b"));
    WriteAll("b.map", TwoTilesMap("B"));
    ASSERT_TRUE(QDir().mkpath("map"));
    // Put into the default path, this name would give map/../evil.z80, a file outside the map
    // folder.
    EXPECT_EQ(Run({"export", "slash.map"}), 1);
    EXPECT_TRUE(errors.startsWith("OpenFile() error: Can't export map. \"slash.map\": "))
        << errors.toStdString();
    ASSERT_TRUE(QDir().mkpath("out"));
    // The one good map comes last, so its export shows that the batch went on after three
    // failures. Two maps with the same name, in contrast, stop a batch before anything is
    // exported. The exit code is still 1 when only some of the maps fail.
    EXPECT_EQ(Run({"export", "-d", "out", "slash.map", "missing.map", "backslash.map", "b.map"}),
              1);
    // Two refused names and one map that can't be loaded: each failure has its own message.
    EXPECT_EQ(errors.count("Can't export map."), 2) << errors.toStdString();
    EXPECT_EQ(errors.count("Can't load map."), 1) << errors.toStdString();
    EXPECT_EQ(FilesIn("out"), QStringList{"B.z80"});
    EXPECT_EQ(FilesIn("map"), QStringList());
    // Both map/../evil.z80 and out/../evil.z80 would end up here.
    EXPECT_FALSE(QFile::exists("evil.z80"));
}

TEST_F(CliTest, AFailureLeavesNoPartialFileAndAnExistingOutputUntouched) {
    // A damaged map (a size far beyond its bytes), a missing tileset, and a full disk.
    WriteAll("damaged.map",
             QByteArray("D\r\n\xa0\x86\x01\x00\xa0\x86\x01\x00", 11)); // 100000 x 100000
    // 255 x 255 is 65025 cells, at about four characters each some 260 KB of export, far over the
    // limit of 8 blocks. The formula yields only 0 to 3, which the four tiles of the tileset
    // cover.
    WriteAll("big.map", MapFileBytes("Big", 255, 255,
                                     [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 4; }));
    WriteAll("old.z80", "old export");
    WriteAll("old.png", "old shot");
    ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));

    // These two fail on their input, before there is anything to write; the runs below fail during
    // the writing itself.
    EXPECT_EQ(Run({"export", "damaged.map", "old.z80"}), 1);
    EXPECT_TRUE(errors.startsWith("ReadFile() error: Can't load map. \"damaged.map\": "));
    EXPECT_EQ(Run({"screenshot", "big.map", "old.png", "--tileset", "none.bmp"}), 1);
    EXPECT_TRUE(errors.startsWith("LoadImage() error: Can't locate \"none.bmp\": "));

    // Two outputs that exist and one that doesn't, so both the old content and the absence of a
    // new file are put to the test. The output is args[2] in each list.
    for (const QStringList& args :
         {QStringList{"export", "big.map", "old.z80"},
          QStringList{"screenshot", "big.map", "old.png", "--tileset", "tiles.bmp"},
          QStringList{"export", "big.map", "new.z80"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = RunCliOnAFullDisk(args);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        // With the signal ignored, a write past the size limit fails with EFBIG, whose text is
        // "File too large".
        EXPECT_TRUE(run.err.endsWith("\"" + args[2].toUtf8() + "\": File too large\n"))
            << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll("old.z80"), "old export");
    EXPECT_EQ(ReadAll("old.png"), "old shot");
    // Neither new.z80 nor a temporary file of the interrupted writes may be left.
    EXPECT_EQ(FilesIn(dir.path()),
              (QStringList{"big.map", "damaged.map", "old.png", "old.z80", "tiles.bmp"}));
}

// Output that can't be written is a failure, not a success with nothing shown: standard
// output on a full device.
TEST_F(CliTest, AnUnwrittenOutputEndsWithAnErrorCode) {
    WriteMap();
    const QStringList cases[] = {
        {"info", "two.map"}, {"--help"}, {"--version"}, {"info", "--help"}};
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The shell takes the first argument after the script as $0, here the tool's path, and
        // passes the rest on as "$@". Only standard output goes to /dev/full, where writes fail
        // for lack of space, so the message can still be read from standard error.
        const CliRun run = RunProgram(QStringLiteral("/bin/sh"),
                                      QStringList{QStringLiteral("-c"),
                                                  QStringLiteral("exec \"$0\" \"$@\" >/dev/full"),
                                                  QStringLiteral(BRINDLE_CLI)} +
                                          args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, "brindle-cli: can't write the output: No space left on device\n");
    }
}

TEST_F(CliTest, SettingsWritesTheIncludeFromTheDatabaseItCreatesWhenMissing) {
    QByteArray out;
    ASSERT_EQ(Run({"settings"}, &out), 0) << errors.toStdString();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // A missing database is created with its defaults, and the run still counts as a success
    // without any message.
    EXPECT_EQ(ReadAll("data.ini"),
              "[Project]\r\n; Project settings\r\nNew game map = \r\nNew game X = 0\r\n"
              "New game Y = 0\r\nNew game offset X = 0\r\nNew game offset Y = 0\r\n"
              "New game direction = 0\r\n[Attacks]\r\nAttacks number = 0\r\n; Attacks list\r\n");
    // With no start map set there is no new_game_map line, and the last line has no line end.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t0\r\n#define new_game_y\t0\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t0\r\n"
                                       "#define new_game_direction\tplayer_down");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"data.ini", "settings.inc"}));

    // A hand-edited database is only read; the start map is found through its backslash.
    const QByteArray database = "[project]\n\nNew game map=map\\two.map\nnew game x = 11\n"
                                "New game Y =\t7\nNew game offset Y = 24\nNew game direction = 3\n";
    WriteAll("data.ini", database);
    ASSERT_TRUE(QDir().mkpath("map"));
    WriteAll("map/two.map", TwoTilesMap("two"));
    // This database differs from the created one in the case of its section and keys, in the
    // spacing around '=' and in its plain LF line ends, and it has no offset X.
    ASSERT_EQ(Run({"settings"}), 0) << errors.toStdString();
    // The tool must not rewrite the file in its own layout, which would lose the user's
    // formatting.
    EXPECT_EQ(ReadAll("data.ini"), database);
    // Positions and offsets are multiplied by 8: X 11 gives 88, Y 7 gives 56 and offset Y 24 gives
    // 192. The missing offset X counts as 0. Direction 3 is written as (player_right), and the
    // label map_two comes from the name stored in the map.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t88\r\n#define new_game_y\t56\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t192\r\n"
                                       "#define new_game_map\tmap_two\r\n"
                                       "#define new_game_direction\t(player_right)");
}

TEST_F(CliTest, SettingsFailsWithTheFileAndTheReason) {
    // A folder in the database's place can be neither read nor replaced by a new file, so the run
    // has to stop before settings.inc is written.
    ASSERT_TRUE(QDir().mkdir("data.ini"));
    EXPECT_EQ(Run({"settings"}), 1);
    EXPECT_EQ(errors, "OpenFile() error: Can't read or create the project database. "
                      "\"data.ini\": Is a folder\n");
    EXPECT_FALSE(QFile::exists("settings.inc"));

    // With the first obstacle gone the database can be created, and the run gets as far as writing
    // settings.inc, which is now the folder in the way.
    ASSERT_TRUE(QDir().rmdir("data.ini"));
    ASSERT_TRUE(QDir().mkdir("settings.inc"));
    EXPECT_EQ(Run({"settings"}), 1);
    EXPECT_EQ(errors, "OpenFile() error: Can't write settings. \"settings.inc\": Is a folder\n");
    EXPECT_TRUE(QFileInfo("data.ini").isFile()) << "the database was made before";
}

TEST_F(CliTest, InfoWithATilesetListsTheCellsWithoutATile) {
    // The tileset of four has tiles 0 to 3, so 9 at (3, 2) is past its end and -1 at (11, 7) is
    // below its start. Every other cell holds 1.
    WriteAll("odd.map", MapFileBytes("Odd", 12, 8, [](int32_t x, int32_t y) {
                 return x == 3 && y == 2 ? 9 : (x == 11 && y == 7 ? -1 : 1);
             }));
    ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));
    QByteArray out;
    ASSERT_EQ(Run({"info", "odd.map", "--tileset", "tiles.bmp"}, &out), 0) << errors.toStdString();
    // The -1 counts as a value like the others: the distinct tiles are -1, 1 and 9, and it is the
    // smallest.
    EXPECT_EQ(out, "name: Odd\nwidth: 12\nheight: 8\ndistinct tiles: 3\nsmallest tile: -1\n"
                   "largest tile: 9\ntiles in the tileset: 4\ncells without a tile: 2\n"
                   "  (3, 2): 9\n  (11, 7): -1\n");
    // A name is 8-bit text, shown as Latin-1.
    WriteAll("latin.map", TwoTilesMap("Caf\xe9"));
    ASSERT_EQ(Run({"info", "latin.map"}, &out), 0);
    // The single byte E9 of the map name comes out as the two UTF-8 bytes C3 A9.
    EXPECT_TRUE(out.startsWith("name: Caf\xc3\xa9\n"));
}

TEST_F(CliTest, TheReadmeMakefileChecksThenExportsEachChangedMapAndTheSettings) {
    const QByteArray readme = ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/README.md"));
    // Taking the Makefile out of the README itself keeps the published example working: a change
    // there is run here.
    const qsizetype start = readme.indexOf("```make\n");
    ASSERT_GE(start, 0) << "no Makefile example in the README";
    // The opening fence "```make\n" is 8 characters long. The search for the closing fence starts
    // behind it, or it would find the opening one again.
    const qsizetype end = readme.indexOf("```", start + 8);
    WriteAll("Makefile", readme.mid(start + 8, end - start - 8));
    // A project: a tileset of three tiles, two maps, data.ini naming the first.
    ASSERT_TRUE(QDir().mkpath("map"));
    ASSERT_TRUE(QDir().mkpath("tiles"));
    // Three tiles, numbered 0 to 2, are enough for maps of tiles 1 and 2, and leave tile 3 for the
    // failing check at the end.
    ASSERT_TRUE(MakeTilesetImage(3).save("tiles/tiles.bmp", "BMP"));
    WriteAll("map/two.map", TwoTilesMap());
    WriteAll("map/b.map", TwoTilesMap("B"));
    WriteAll("data.ini", "[Project]\r\nNew game map = map\\two.map\r\nNew game X = 1\r\n");

    // A variable given on make's command line overrides an assignment in the Makefile, so the
    // example runs the tool that was just built.
    const QString cli = QStringLiteral("BRINDLE_CLI=" BRINDLE_CLI);
    CliRun run = RunProgram(QStringLiteral("make"), {cli});
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    // make echoes a command before running it, so standard output shows which steps ran and in
    // what order.
    EXPECT_TRUE(run.out.startsWith(BRINDLE_CLI " check\n")) << run.out.toStdString();
    EXPECT_EQ(ReadAll("map/two.z80"), TwoTilesExport());
    EXPECT_TRUE(ReadAll("map/b.z80").startsWith("map_b:\r\n"));
    EXPECT_TRUE(ReadAll("settings.inc")
                    .contains("#define new_game_x\t8\r\n#define new_game_y\t0"
                              "\r\n#define new_game_offset_x\t0\r\n"
                              "#define new_game_offset_y\t0\r\n"
                              "#define new_game_map\tmap_Two Tiles\r\n"))
        << ReadAll("settings.inc").toStdString();

    // Nothing changed: only the check runs.
    run = RunProgram(QStringLiteral("make"), {cli});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, BRINDLE_CLI " check\n");

    // A changed map is exported again, and settings.inc made again from its name.
    const auto touchLater = [](const char* path) {
        // Newer than what was made from it, whatever the file system's time resolution.
        QFile changed(QString::fromLatin1(path));
        // ReadWrite leaves the content in place, where WriteOnly alone would truncate the map. A
        // failed ASSERT in here returns from the lambda only; the test goes on.
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(10),
                                        QFileDevice::FileModificationTime));
    };
    WriteAll("map/b.map", TwoTilesMap("Bee"));
    touchLater("map/b.map");
    run = RunProgram(QStringLiteral("make"), {cli});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The file name still follows b.map, while the label follows the new name "Bee" inside it.
    EXPECT_TRUE(ReadAll("map/b.z80").startsWith("map_bee:\r\n"));
    // two.map is older than its export, so make must leave it alone.
    EXPECT_FALSE(run.out.contains("map/two.z80")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("settings")) << run.out.toStdString();

    // A broken map stops make at the check: nothing is exported, not even a changed map.
    const QByteArray bExport = ReadAll("map/b.z80");
    // The changed b.map is due for export again, so an unchanged b.z80 proves that the check came
    // first and stopped make.
    WriteAll("map/b.map", TwoTilesMap("Changed"));
    touchLater("map/b.map");
    WriteAll("map/bad.map", "");
    run = RunProgram(QStringLiteral("make"), {cli});
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("map/bad.map: Can't load map.")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("export")) << run.out.toStdString();
    EXPECT_FALSE(QFile::exists("map/bad.z80"));
    EXPECT_EQ(ReadAll("map/b.z80"), bExport);
    // So does a cell whose tile the tileset doesn't have.
    WriteAll("map/bad.map", MapFileBytes("Bad", 12, 8, [](int32_t x, int32_t) { return x; }));
    run = RunProgram(QStringLiteral("make"), {cli});
    EXPECT_NE(run.code, 0);
    // Each row holds 0 to 11 from left to right, so the first cell past tiles 0 to 2 is (3, 0).
    // b.map is still newer than its export here, so b.z80 again shows that nothing was exported.
    EXPECT_TRUE(run.err.contains("map/bad.map: Cell (3, 0) holds tile 3")) << run.err.toStdString();
    EXPECT_EQ(ReadAll("map/b.z80"), bExport);
}

// The tool writes exactly what the editor's commands write for the same map.
class CliMatchesEditorTest : public ShellTest {};

TEST_F(CliMatchesEditorTest, ExportAndScreenshotAreByteIdentical) {
    // The formula gives -1 to 9. With 8 tiles, 0 to 7, the values -1, 8 and 9 have none, so the
    // comparison also covers how both programs draw and export such cells.
    WriteAll("map/village.map", MapFileBytes("Village Green", 40, 30, [](int32_t x, int32_t y) {
                 return (x * 5 + y * 3) % 11 - 1; // -1, and tiles past the 8 of the tileset
             }));
    // The path has to be in place before the command that needs it runs. Export gets none, as it
    // writes to the map folder under the map's name.
    prompter.files = {QStringLiteral("map/village.map")};
    Menu(CommandId::Open);
    Settle();
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    Menu(CommandId::Export);
    prompter.files = {QStringLiteral("editor.png")};
    Menu(CommandId::Screenshot);
    ASSERT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
    const QByteArray editorExport = ReadAll("map/Village Green.z80");
    const QByteArray editorShot = ReadAll("editor.png");
    // Two empty results would compare equal, so the editor's files must hold something before they
    // can serve as the reference.
    ASSERT_FALSE(editorExport.isEmpty());
    ASSERT_FALSE(editorShot.isEmpty());

    // The tool writes to this same path by default; without the removal, the editor's own file
    // could pass for the tool's.
    ASSERT_TRUE(QFile::remove("map/Village Green.z80"));
    CliRun run = RunCli({"export", "map/village.map"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(ReadAll("map/Village Green.z80"), editorExport);
    run = RunCli({"export", "map/village.map", "cli.z80"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(ReadAll("cli.z80"), editorExport);
    run = RunCli({"screenshot", "map/village.map", "cli.png"}); // the editor's tiles/tiles.bmp
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(ReadAll("cli.png"), editorShot);
}
