// brindle-cli check: a project that a game's build can rely on passes without a word; each
// kind of breakage is named, one line a problem, and the check changes nothing.
#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace {

// 12 x 8 cells over the four tiles of the tileset.
QByteArray GoodMap(const QByteArray& name) {
    // Each row runs through tiles 0 to 3, so no cell leaves a tileset of four. Named "Cave", the
    // file is 6 bytes of name line, 8 of size and 4 for each of 96 cells; the case of the cut-off
    // map counts on this layout.
    return MapFileBytes(name, 12, 8, [](int32_t x, int32_t y) { return (x + y) % 4; });
}

// `attacks` must be empty or end in a line break, because the "; Attacks list" line is joined
// straight on to it. An empty `startMap` leaves the key in place with nothing after its "=".
QByteArray Database(const QByteArray& startMap, const QByteArray& attacks) {
    return "[Project]\r\n; Project settings\r\nNew game map = " + startMap +
           "\r\nNew game X = 3\r\nNew game Y = 2\r\nNew game offset X = 0\r\n"
           "New game offset Y = 5\r\nNew game direction = 2\r\n[Attacks]\r\n" +
           attacks + "; Attacks list\r\n";
}

// Each key carries the record's number: Attack(1) begins with "1.id = 1". The case that drops keys
// matches these lines letter for letter, line end included.
QByteArray Attack(int i) {
    const QByteArray k = QByteArray::number(i);
    return k + ".id = " + k + "\r\n" + k + ".name = Attack " + k + "\r\n" + k + ".type = 1\r\n" +
           k + ".state_alteration = 0\r\n" + k + ".pp = 10\r\n" + k + ".power = 40\r\n" + k +
           ".accuracy = 95\r\n";
}

// Two attacks, as "Attacks number = 2" announces them.
const QByteArray kTwoAttacks = "Attacks number = 2\r\n" + Attack(0) + Attack(1);

class CliCheckTest : public InTempDir {
  protected:
    // A sound project: a tileset of four tiles, two maps, data.ini naming the first.
    void SetUp() override {
        // The base class comes first, since the paths below are relative to the temporary folder.
        // The loop over broken projects also calls SetUp by hand, so it must work in a folder that
        // was just emptied or already holds a sound project.
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkpath("tiles"));
        ASSERT_TRUE(QDir().mkpath("map"));
        ASSERT_TRUE(MakeTilesetImage(4).save("tiles/tiles.bmp", "BMP"));
        WriteAll("map/town.map", GoodMap("Town"));
        WriteAll("map/cave.map", GoodMap("Cave"));
        WriteAll("data.ini", Database("map\\town.map", kTwoAttacks));
    }
    CliRun Check(const QStringList& maps = {}) { return RunCli(QStringList{"check"} + maps); }
};

TEST_F(CliCheckTest, ASoundProjectPassesSilentlyAndNothingIsWritten) {
    const QByteArray database = ReadAll("data.ini");
    const CliRun run = Check();
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadAll("data.ini"), database);
    EXPECT_EQ(FilesIn("."), QStringList{"data.ini"});
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(FilesIn("map"), (QStringList{"cave.map", "town.map"}));

    // The record N that the editor loads besides 0 to N - 1 is not asked for, nor is a
    // count that announces none; a new data.ini's "Attacks number = 0" is sound.
    WriteAll("data.ini", Database("map/town.map", "Attacks number = 0\r\n"));
    EXPECT_EQ(Check().err, "");
    WriteAll("data.ini", Database("map/town.map", "Attacks number = -4\r\n"));
    EXPECT_EQ(Check().err, "");
}

TEST_F(CliCheckTest, EachBrokenProjectIsNamedOneLineAProblem) {
    const auto cells = [](std::function<int32_t(int32_t, int32_t)> cell) {
        return MapFileBytes("Cave", 12, 8, cell);
    };
    // `expected` is the whole of standard error, so wording, order and number of lines all count.
    // The damaged map gives its length, 14, because its bytes include zeros; the cut one keeps 90
    // whole cells and 2 bytes of the next.
    const struct Case {
        const char* what;
        std::function<void()> breakIt;
        QByteArray expected;
    } cases[] = {
        {"a damaged map: its size is 0 wide",
         [] { WriteAll("map/cave.map", QByteArray("Cave\r\n\0\0\0\0\x08\0\0\0", 14)); },
         "map/cave.map: Can't load map. Not a map: its size is out of range for the file\n"},
        {"a map cut off inside its cells",
         [] { WriteAll("map/cave.map", GoodMap("Cave").left(6 + 8 + 4 * 90 + 2)); },
         "map/cave.map: The file ends after 90 of its 96 cells; the others read as tile 0.\n"},
        {"cells past the tileset and below it",
         [&] {
             // 4 and -1 are the nearest values outside 0 to 3, and (11, 7) is the last cell of the
             // map, so both ends of the range and the end of the scan are covered.
             WriteAll("map/cave.map", cells([](int32_t x, int32_t y) {
                          return x == 3 && y == 2 ? 4 : (x == 11 && y == 7 ? -1 : 0);
                      }));
         },
         "map/cave.map: Cell (3, 2) holds tile 4, which the tileset (tiles 0 to 3) doesn't "
         "have.\n"
         "map/cave.map: Cell (11, 7) holds tile -1, which the tileset (tiles 0 to 3) doesn't "
         "have.\n"},
        {"many cells past the tileset: a few lines, then their count",
         [&] {
             // Row 0 holds 0 to 11, so columns 4 to 11 are eight bad cells: three get a line each
             // and the other five are counted.
             WriteAll("map/cave.map", cells([](int32_t x, int32_t y) { return y == 0 ? x : 0; }));
         },
         "map/cave.map: Cell (4, 0) holds tile 4, which the tileset (tiles 0 to 3) doesn't have.\n"
         "map/cave.map: Cell (5, 0) holds tile 5, which the tileset (tiles 0 to 3) doesn't have.\n"
         "map/cave.map: Cell (6, 0) holds tile 6, which the tileset (tiles 0 to 3) doesn't have.\n"
         "map/cave.map: 5 more cells hold no tile of the tileset.\n"},
        {"a missing start map",
         [] { WriteAll("data.ini", Database("map\\gone.map", kTwoAttacks)); },
         "data.ini: The start map \"map\\gone.map\" can't be loaded: No such file or "
         "directory\n"},
        {"no start map at all", [] { WriteAll("data.ini", Database("", kTwoAttacks)); },
         "data.ini: No start map: \"New game map\" is empty.\n"},
        {"a count that announces a missing record",
         [] {
             WriteAll("data.ini",
                      Database("map\\town.map", "Attacks number = 3\r\n" + Attack(0) + Attack(1)));
         },
         "data.ini: Attack 2 is missing (\"Attacks number = 3\" announces attacks 0 to 2).\n"},
        {"a record without some of its keys",
         [] {
             QByteArray attacks = kTwoAttacks;
             // The message lists pp before power, as Attack writes them, although they are taken
             // out here the other way round.
             attacks.replace("1.power = 40\r\n", "").replace("1.pp = 10\r\n", "");
             WriteAll("data.ini", Database("map\\town.map", attacks));
         },
         "data.ini: Attack 1 lacks 1.pp, 1.power.\n"},
        {"a count beyond what the game holds",
         [] {
             // Records are looked for only up to the bound: 2 to 65535 make 65534 missing ones, of
             // which three are named and 65531 counted.
             WriteAll("data.ini", Database("map\\town.map",
                                           "Attacks number = 70000\r\n" + Attack(0) + Attack(1)));
         },
         "data.ini: \"Attacks number = 70000\" announces more attacks than the 65536 the game can "
         "hold.\n"
         "data.ini: Attack 2 is missing (\"Attacks number = 70000\" announces attacks 0 to "
         "65535).\n"
         "data.ini: Attack 3 is missing (\"Attacks number = 70000\" announces attacks 0 to "
         "65535).\n"
         "data.ini: Attack 4 is missing (\"Attacks number = 70000\" announces attacks 0 to "
         "65535).\n"
         "data.ini: 65531 more attacks are missing or incomplete.\n"},
        // The count's line is quoted as the file has it: its spelling, its spacing, and a
        // number past the largest one (read as 2147483647); the bound is given on its own, and
        // a "%" in the line is not taken for a place of the message.
        {"a count past the largest number, quoted as the file has it",
         [] {
             // 2147483648 is one more than a signed 32-bit integer holds. With records 0 to 3
             // present, 4 to 65535 make 65532 missing ones, three named and 65529 counted.
             WriteAll("data.ini",
                      Database("map\\town.map", "attacks NUMBER\t=  2147483648 %2%1\r\n" +
                                                    Attack(0) + Attack(1) + Attack(2) + Attack(3)));
         },
         "data.ini: \"attacks NUMBER\t=  2147483648 %2%1\" announces more attacks than the 65536 "
         "the game can hold.\n"
         "data.ini: Attack 4 is missing (\"attacks NUMBER\t=  2147483648 %2%1\" announces attacks "
         "0 to 65535).\n"
         "data.ini: Attack 5 is missing (\"attacks NUMBER\t=  2147483648 %2%1\" announces attacks "
         "0 to 65535).\n"
         "data.ini: Attack 6 is missing (\"attacks NUMBER\t=  2147483648 %2%1\" announces attacks "
         "0 to 65535).\n"
         "data.ini: 65529 more attacks are missing or incomplete.\n"},
        {"a count in a UTF-8 file, with its leading blanks",
         [] {
             // Spelled out instead of going through Database, as the byte order mark must be the
             // first bytes and [Attacks] comes before [Project] here. The other [Project] keys are
             // absent, and no line is expected for them.
             WriteAll("data.ini", "\xEF\xBB\xBF[Attacks]\r\n  Attacks number=3\r\n" + Attack(0) +
                                      Attack(1) + "[Project]\r\nNew game map = map\\town.map\r\n");
         },
         "data.ini: Attack 2 is missing (\"  Attacks number=3\" announces attacks 0 to 2).\n"},
        {"no data.ini: it names the start map, and the check does not make one",
         [] { ASSERT_TRUE(QFile::remove("data.ini")); }, "data.ini: No such file or directory\n"},
        {"no tileset: the maps are still loaded, their tiles can't be looked at",
         [] {
             // An empty map can't be loaded with or without a tileset, so its line shows that
             // loading still takes place; town.map is sound and adds nothing.
             ASSERT_TRUE(QFile::remove("tiles/tiles.bmp"));
             WriteAll("map/cave.map", "");
         },
         "tiles/tiles.bmp: No such file or directory\n"
         "map/cave.map: Can't load map. Not a map: its size is out of range for the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp(); // each case breaks a sound project of its own
        c.breakIt();
        // Taken after the breakage, so a file that the case removed must stay missing. Only names
        // are compared here, not contents.
        const QStringList before = FilesIn(".") + FilesIn("map");
        const CliRun run = Check();
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.expected);
        EXPECT_EQ(FilesIn(".") + FilesIn("map"), before) << "the check wrote a file";
        TearDown();
        // The folder is removed with all it holds and made again under the same path, so the next
        // SetUp starts from nothing but finds the folder there.
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
    }
}

TEST_F(CliCheckTest, NamedMapsAreCheckedInsteadOfTheMapFolder) {
    // A name line with no size after it. It lies in the map folder during the first run below,
    // which must not mention it.
    WriteAll("map/broken.map", "Broken\r\n");
    WriteAll("elsewhere.map", GoodMap("Elsewhere"));
    // Only the maps named; data.ini is checked all the same.
    CliRun run = Check({"map/town.map", "elsewhere.map"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    // The lines follow the order of the arguments: gone before broken, which sorting by name would
    // reverse.
    run = Check({"map/town.map", "map/gone.map", "map/broken.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "map/gone.map: Can't load map. No such file or directory\n"
              "map/broken.map: Can't load map. Not a map: its size is out of range for the file\n");
    // The map folder by make's rule for map/*.map: letter case counts, hidden files are out.
    WriteAll("map/UPPER.MAP", "");
    // Both files are empty and would each give a line if they were loaded, so the single line
    // expected below shows that they were passed over.
    WriteAll("map/.hidden.map", "");
    run = Check();
    EXPECT_EQ(run.err,
              "map/broken.map: Can't load map. Not a map: its size is out of range for the file\n");
    // Another tileset, by --tileset.
    ASSERT_TRUE(QFile::remove("map/broken.map"));
    ASSERT_TRUE(MakeTilesetImage(2).save("two.bmp", "BMP"));
    // With two tiles, (x + y) % 4 first goes wrong at (2, 0), with tile 2. More bad cells follow,
    // hence only the start of the output is compared.
    run = RunCli({"check", "map/town.map", "--tileset", "two.bmp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith("map/town.map: Cell (2, 0) holds tile 2, which the tileset "
                                   "(tiles 0 to 1) doesn't have.\n"))
        << run.err.toStdString();
    // An option that check doesn't take gives 2, which sets a wrong call apart from problems in
    // the project, code 1.
    EXPECT_EQ(RunCli({"check", "--layer", "x"}).code, 2);
}

} // namespace
