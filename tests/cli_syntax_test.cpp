// brindle-cli's --syntax and --binary: what export, settings and check do with them, what they
// refuse (before anything is written), and export -d's folder.
#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray Cells(const QByteArray& name, int32_t tile = 1) {
    return MapFileBytes(name, 12, 8, [tile](int32_t x, int32_t) { return x == 5 ? tile : 0; });
}

const QString kExportFailed = QStringLiteral("OpenFile() error: Can't export map. ");

class CliSyntaxTest : public InTempDir {};

} // namespace

TEST_F(CliSyntaxTest, EachFormIsWrittenWhereItsExtensionSays) {
    WriteAll("town.map", Cells("My Town"));
    ASSERT_EQ(RunCli({"export", "--binary", "town.map", "town.bin"}).code, 0);
    const QByteArray binary = ReadAll("town.bin");
    ASSERT_EQ(binary.size(), 2 + 12 * 8);
    EXPECT_EQ(binary.left(8), QByteArray("\x0C\x08\x00\x00\x00\x00\x00\x01", 8));

    ASSERT_EQ(RunCli({"export", "--syntax", "sdas", "town.map", "town.s"}).code, 0);
    EXPECT_TRUE(ReadAll("town.s").startsWith("\t.globl map_my_town\nmap_my_town::\n"
                                             "\t.db 0x0C,0x08\n\t.db 0x00,"));
    // The default and --syntax dot are the editor's export, byte for byte.
    ASSERT_EQ(RunCli({"export", "town.map", "plain.z80"}).code, 0);
    ASSERT_EQ(RunCli({"export", "--syntax", "dot", "town.map", "dot.z80"}).code, 0);
    EXPECT_TRUE(ReadAll("plain.z80").startsWith("map_my_town:\r\n\t.db $0C,$08\r\n"));
    EXPECT_EQ(ReadAll("dot.z80"), ReadAll("plain.z80"));

    // -d: DIR/<name> with the form's extension; the folder and its parents are made.
    WriteAll("cave.map", Cells("cave"));
    const struct {
        QStringList option;
        const char* extension;
    } forms[] = {{{}, ".z80"},
                 {{"--syntax", "db"}, ".asm"},
                 {{"--syntax", "sdas"}, ".s"},
                 {{"--syntax", "c"}, ".c"},
                 {{"--binary"}, ".bin"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.extension);
        const QString folder = QStringLiteral("out/deep") + form.extension;
        const CliRun run = RunCli(QStringList{"export", "-d", folder} + form.option +
                                  QStringList{"town.map", "cave.map"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(FilesIn(folder), (QStringList{QStringLiteral("My Town") + form.extension,
                                                QStringLiteral("cave") + form.extension}));
    }
    EXPECT_EQ(ReadAll("out/deep.bin/My Town.bin"), binary);
    EXPECT_EQ(ReadAll("out/deep.z80/My Town.z80"), ReadAll("plain.z80"));
}

TEST_F(CliSyntaxTest, TheManualsFolderExampleWorksOnTheSampleProject) {
    const QString sample = QStringLiteral(BRINDLE_SOURCE_DIR "/example/map/village.map");
    ASSERT_TRUE(QDir().mkpath("map"));
    ASSERT_TRUE(QFile::copy(sample, "map/village.map"));
    // "brindle-cli export -d build map/*.map", without a build folder.
    const CliRun run = RunCli({"export", "-d", "build", "map/village.map"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    ASSERT_EQ(RunCli({"export", "map/village.map", "village.z80"}).code, 0);
    EXPECT_EQ(ReadAll("build/Village.z80"), ReadAll("village.z80"));

    // A folder that can't be made is reported, and nothing is written.
    WriteAll("file", "x");
    const CliRun blocked = RunCli({"export", "-d", "file/sub", "map/village.map"});
    EXPECT_EQ(blocked.code, 1);
    EXPECT_TRUE(blocked.err.startsWith((kExportFailed + "\"file/sub\": ").toUtf8()))
        << blocked.err.toStdString();
    EXPECT_EQ(ReadAll("file"), "x");
}

TEST_F(CliSyntaxTest, MapsThatAreNotBytesOrMakeNoLabelAreRefusedAndNothingIsWritten) {
    WriteAll("big.map", Cells("Big", 300));
    WriteAll("route.map", Cells("Route-1"));
    WriteAll("good.map", Cells("good"));
    WriteAll("old.out", "old");
    const QString notAByte =
        kExportFailed + QStringLiteral("\"big.map\": Cell (5, 0) holds tile 300, which "
                                       "is above 255 and can't be a byte\n");
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"export", "big.map", "old.out"}, notAByte},
        {{"export", "--binary", "big.map", "old.out"}, notAByte},
        {{"export", "--syntax", "c", "big.map", "old.out"}, notAByte},
        {{"export", "--syntax", "db", "route.map", "old.out"},
         kExportFailed + QStringLiteral("\"route.map\": The map's name \"Route-1\" makes no db "
                                        "label: it holds \"-\", and a label takes only the "
                                        "letters a to z (capitals are lower-cased), the digits "
                                        "and \"_\" (for a space)\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(QString::fromUtf8(run.err), c.err);
        EXPECT_EQ(ReadAll("old.out"), "old");
    }
    // dot keeps its own rules: Route-1 makes map_route-1.
    ASSERT_EQ(RunCli({"export", "route.map", "route.z80"}).code, 0);
    EXPECT_TRUE(ReadAll("route.z80").startsWith("map_route-1:\r\n"));
    // In a batch the refused map gets no file; the others are written, and the status is 1.
    const CliRun batch = RunCli({"export", "-d", "out", "big.map", "good.map"});
    EXPECT_EQ(batch.code, 1);
    EXPECT_TRUE(batch.err.contains("\"big.map\": Cell (5, 0) holds tile 300")) << batch.err.data();
    EXPECT_EQ(FilesIn("out"), QStringList{"good.z80"});
}

TEST_F(CliSyntaxTest, UsageProblemsComeBeforeAnyFile) {
    WriteAll("old.z80", "old");
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{"export", "--syntax", "tasm", "missing.map", "old.z80"},
         "brindle-cli: unknown syntax \"tasm\" (the syntaxes: dot, db, sdas, c)\n"},
        {{"export", "--syntax", "db", "--binary", "missing.map", "old.z80"},
         "brindle-cli: --binary writes no syntax: give --syntax or --binary\n"},
        {{"settings", "--syntax", "C"}, "brindle-cli: unknown syntax \"C\""},
        {{"check", "--syntax", ""}, "brindle-cli: unknown syntax \"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
    }
    EXPECT_EQ(FilesIn("."), QStringList{"old.z80"});
}

TEST_F(CliSyntaxTest, SettingsInASyntaxNamesTheExportsLabelOrRefuses) {
    ASSERT_TRUE(QDir().mkpath("map"));
    WriteAll("map/start.map", Cells("Village"));
    WriteAll("data.ini",
             "[Project]\r\nNew game map = map\\start.map\r\nNew game direction = 3\r\n");
    ASSERT_EQ(RunCli({"settings", "--syntax", "db"}).code, 0);
    EXPECT_TRUE(ReadAll("settings.inc").contains("new_game_map:\tequ\tmap_village\n"));
    ASSERT_EQ(RunCli({"settings"}).code, 0);
    EXPECT_TRUE(ReadAll("settings.inc").contains("#define new_game_map\tmap_Village\r\n"));

    WriteAll("map/start.map", Cells("Village Ö"));
    const QByteArray before = ReadAll("settings.inc");
    const CliRun run = RunCli({"settings", "--syntax", "sdas"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.startsWith("OpenFile() error: Can't write settings. \"settings.inc\": The "
                                   "start map \"map\\start.map\": The map's name \"Village "))
        << run.err.toStdString();
    EXPECT_EQ(ReadAll("settings.inc"), before);
}

TEST_F(CliSyntaxTest, CheckReportsCellsThatAreNotBytesAndLabelsTwoMapsShare) {
    ASSERT_TRUE(QDir().mkpath("map"));
    ASSERT_TRUE(QDir().mkpath("tiles"));
    ASSERT_TRUE(MakeTilesetImage(400).save("tiles/tiles.bmp", "BMP"));
    WriteAll("map/a.map", Cells("Town"));
    WriteAll("map/b.map", Cells("my town"));
    WriteAll("map/c.map", Cells("town", 300));
    WriteAll("map/d.map", Cells("My_Town"));
    WriteAll("map/e.map", Cells("Route-1"));
    WriteAll("data.ini", "[Project]\r\nNew game map = map\\a.map\r\n[Attacks]\r\n");
    CliRun run = RunCli({"check"});
    EXPECT_EQ(run.code, 1);
    // In dot (asm80 ignores case) Town and town clash, as do my town and My_Town.
    EXPECT_EQ(run.err, "map/c.map: Cell (5, 0) holds tile 300, which is above 255 and can't be "
                       "a byte; the export refuses the map.\n"
                       "map/c.map: Its label map_town is also that of \"map/a.map\": the game's "
                       "build can't hold both.\n"
                       "map/d.map: Its label map_my_town is also that of \"map/b.map\": the "
                       "game's build can't hold both.\n");
    // In db the same labels clash, and Route-1 makes none.
    run = RunCli({"check", "--syntax", "db", "map/a.map", "map/d.map", "map/e.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "map/e.map: The map's name \"Route-1\" makes no db label: it holds \"-\", "
                       "and a label takes only the letters a to z (capitals are lower-cased), the "
                       "digits and \"_\" (for a space)\n");

    // With --syntax dot, a start map that settings.inc names otherwise than its export's label
    // is a warning, which fails nothing.
    run = RunCli({"check", "--syntax", "dot", "map/a.map"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "data.ini: Warning: settings.inc names the start map map_Town, while its "
                       "export defines map_town; an assembler that tells letter case apart won't "
                       "find it (a lower-case name without spaces makes both the same).\n");
    EXPECT_EQ(RunCli({"check", "map/a.map"}).err, "");
    EXPECT_EQ(RunCli({"check", "--syntax", "c", "map/a.map"}).err, "");
}
