// Every syntax of brindle-cli export and settings, read by the real tool a game's build runs:
// asm80 (dot), pasmo and z80asm (db, and the binary form through INCBIN), sdasz80 with
// sdldz80 and makebin (sdas), SDCC (c). The bytes each tool puts out must be the map's binary
// form, under the label the export defines, and settings.inc must give the tool the start
// map's label and the settings' values. A tool that is missing fails its test: ./test.sh
// installs them all.
#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QDir>
#include <QStandardPaths>
#include <functional>

namespace {

// The maps every tool reads: the sample village, the smallest and the largest map, tiles 0
// and 255, and odd names (digits first, runs of spaces, capitals, the longest name that every
// syntax takes).
struct ProofMap {
    const char* what;
    QByteArray file;  // the .map file
    QByteArray label; // what the export must define
};

std::vector<ProofMap> ProofMaps() {
    return {
        {"the sample village",
         ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/example/map/village.map")), "map_village"},
        {"1 x 1", MapFileBytes("x", 1, 1, [](int32_t, int32_t) { return 0; }), "map_x"},
        {"255 x 255, every byte value",
         MapFileBytes("World Map", 255, 255,
                      [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 256; }),
         "map_world_map"},
        {"tiles 0 and 255",
         MapFileBytes("Edges", 12, 8, [](int32_t x, int32_t y) { return (x + y) % 2 ? 255 : 0; }),
         "map_edges"},
        {"digits first, two spaces, capitals",
         MapFileBytes("9 Lives  OK_2", 3, 2, [](int32_t x, int32_t y) { return 200 + x + y; }),
         "map_9_lives__ok_2"},
        {"the longest name: a label of 254 characters",
         MapFileBytes(QByteArray(250, 'Q'), 2, 2, [](int32_t x, int32_t) { return x; }),
         "map_" + QByteArray(250, 'q')},
    };
}

// What data.ini sets: X 3, Y 2, offset X 1, offset Y 5 (times 8 in settings.inc), facing left.
const QByteArray kDatabase = "[Project]\r\nNew game map = map\\start.map\r\nNew game X = 3\r\n"
                             "New game Y = 2\r\nNew game offset X = 1\r\nNew game offset Y = 5\r\n"
                             "New game direction = 1\r\n";
const std::vector<int> kSettingsValues = {24, 16, 8, 40, 1};

// Every game source below lays out its program the same way: a byte 0xAA, the map's data
// (the export, included or linked), then the words: the map's label, new_game_map, and the
// five settings. So the label must be at 1, the binary form from 1 on.
void ExpectProgram(const QByteArray& image, const QByteArray& binary, bool withSettings) {
    ASSERT_GE(image.size(), 1 + binary.size() + (withSettings ? 14 : 2));
    EXPECT_EQ(uint8_t(image[0]), 0xAA);
    EXPECT_TRUE(image.mid(1, binary.size()) == binary) << "the data differ from the binary form";
    const auto word = [&](int i) {
        const qsizetype at = 1 + binary.size() + 2 * i;
        return int(uint8_t(image[at])) | int(uint8_t(image[at + 1])) << 8;
    };
    EXPECT_EQ(word(0), 1) << "the label is not the data's address";
    if (!withSettings)
        return;
    EXPECT_EQ(word(1), 1) << "settings.inc names another label";
    for (size_t i = 0; i < kSettingsValues.size(); ++i)
        EXPECT_EQ(word(int(i) + 2), kSettingsValues[i]) << "setting " << i;
}

class AssemblerProofTest : public InTempDir {
  protected:
    // The tool's path; a missing tool fails the test.
    static QString Tool(const char* name) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        EXPECT_FALSE(path.isEmpty()) << name << " is not installed (./test.sh installs it)";
        return path;
    }

    static bool Runs(const QString& program, const QStringList& args) {
        const CliRun run = RunProgram(program, args);
        EXPECT_EQ(run.code, 0) << program.toStdString() << " " << args.join(' ').toStdString()
                               << ":\n"
                               << run.out.left(2000).toStdString()
                               << run.err.left(2000).toStdString();
        return run.code == 0;
    }

    // For each map: its export in `syntax` as `mapFile`, its binary form and settings.inc in
    // `syntax`, then `build`, given the map's label, makes the program's image.
    void Prove(const char* syntax, const QString& mapFile,
               const std::function<QByteArray(const ProofMap&)>& build) {
        ASSERT_TRUE(QDir().mkpath("map"));
        WriteAll("data.ini", kDatabase);
        for (const ProofMap& map : ProofMaps()) {
            SCOPED_TRACE(map.what);
            WriteAll("map/start.map", map.file);
            const CliRun exported =
                RunCli({"export", "--syntax", syntax, "map/start.map", mapFile});
            ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
            ASSERT_EQ(RunCli({"export", "--binary", "map/start.map", "start.bin"}).code, 0);
            const CliRun settings = RunCli({"settings", "--syntax", syntax});
            ASSERT_EQ(settings.code, 0) << settings.err.toStdString();
            binary = ReadAll("start.bin");
            ASSERT_FALSE(binary.isEmpty());
            withSettings = true;
            const QByteArray image = build(map);
            ExpectProgram(image, binary, withSettings);
        }
    }

    QByteArray binary;
    bool withSettings = true; // a build that could not take settings.inc clears it
};

TEST_F(AssemblerProofTest, DotIsAssembledByAsm80) {
    const QString asm80 = Tool("asm80");
    const QString cpp = Tool("cpp");
    ASSERT_FALSE(asm80.isEmpty() || cpp.isEmpty());
    Prove("dot", QStringLiteral("map.z80"), [&](const ProofMap& map) {
        // settings.inc holds #define lines, which TASM-style assemblers take; asm80 takes them
        // through the C preprocessor. Its start map label is the name as it stands
        // (map_Village), which asm80, ignoring case, finds; a name with a space can't be one.
        withSettings = !map.file.left(map.file.indexOf('\r')).contains(' ');
        QByteArray source = "player_down .equ 0\r\nplayer_left .equ 1\r\nplayer_up .equ 2\r\n"
                            "player_right .equ 3\r\n\t.db $AA\r\n\t.include \"map.z80\"\r\n";
        if (withSettings)
            source += "#include \"settings.inc\"\r\n";
        source += "\t.dw " + map.label + "\r\n";
        if (withSettings)
            source += "\t.dw new_game_map\r\n\t.dw new_game_x,new_game_y,new_game_offset_x,"
                      "new_game_offset_y,new_game_direction\r\n";
        WriteAll("game.src", source);
        QFile::remove("game.bin");
        if (!Runs(cpp, {"-P", "-undef", "-nostdinc", "game.src", "-o", "game.z80"}) ||
            !Runs(asm80, {"-m", "Z80", "-t", "bin", "-o", "game.bin", "game.z80"}))
            return QByteArray();
        return ReadAll("game.bin"); // the whole 64 KiB from address 0
    });
}

// pasmo and z80asm read the same source. z80asm (1.8) takes a name that an equ defines as 0
// when the equ comes before the name's own definition, so the game defines its symbols and
// includes the maps before settings.inc, as the README says.
const QByteArray kDbGame = "player_down:\tequ\t0\nplayer_left:\tequ\t1\nplayer_up:\tequ\t2\n"
                           "player_right:\tequ\t3\n\tdb $AA\n\tinclude \"map.asm\"\n"
                           "\tinclude \"settings.inc\"\n\tdw LABEL\n\tdw new_game_map\n"
                           "\tdw new_game_x,new_game_y,new_game_offset_x,new_game_offset_y,"
                           "new_game_direction\n";

// The binary form through INCBIN, the same program without settings.
const QByteArray kIncbinGame = "\tdb $AA\nmap_x:\n\tincbin \"start.bin\"\n\tdw map_x\n";

TEST_F(AssemblerProofTest, DbIsAssembledByPasmo) {
    const QString pasmo = Tool("pasmo");
    ASSERT_FALSE(pasmo.isEmpty());
    const auto assemble = [&] {
        QFile::remove("game.bin");
        return Runs(pasmo, {"--bin", "game.asm", "game.bin"}) ? ReadAll("game.bin") : QByteArray();
    };
    Prove("db", QStringLiteral("map.asm"), [&](const ProofMap& map) {
        WriteAll("game.asm", kIncbinGame);
        ExpectProgram(assemble(), binary, false);
        WriteAll("game.asm", QByteArray(kDbGame).replace("LABEL", map.label));
        return assemble();
    });
}

TEST_F(AssemblerProofTest, DbIsAssembledByZ80asm) {
    const QString z80asm = Tool("z80asm");
    ASSERT_FALSE(z80asm.isEmpty());
    const auto assemble = [&] {
        QFile::remove("game.bin");
        return Runs(z80asm, {"-i", "game.asm", "-o", "game.bin"}) ? ReadAll("game.bin")
                                                                  : QByteArray();
    };
    Prove("db", QStringLiteral("map.asm"), [&](const ProofMap& map) {
        WriteAll("game.asm", kIncbinGame);
        ExpectProgram(assemble(), binary, false);
        WriteAll("game.asm", QByteArray(kDbGame).replace("LABEL", map.label));
        return assemble();
    });
}

TEST_F(AssemblerProofTest, SdasIsAssembledBySdasz80) {
    const QString sdas = Tool("sdasz80");
    const QString link = Tool("sdldz80");
    const QString makebin = Tool("makebin");
    ASSERT_FALSE(sdas.isEmpty() || link.isEmpty() || makebin.isEmpty());
    const auto linkImage = [&](const QStringList& modules) {
        QFile::remove("game.ihx");
        QFile::remove("game.bin");
        if (!Runs(link, QStringList{"-n", "-i", "game.ihx"} + modules) ||
            !Runs(makebin, {"-s", "65536", "game.ihx", "game.bin"}))
            return QByteArray();
        return ReadAll("game.bin");
    };
    Prove("sdas", QStringLiteral("map.s"), [&](const ProofMap& map) {
        // The map's file is a module of its own: linked alone, its data is at 0.
        if (!Runs(sdas, {"-o", "map.rel", "map.s"}))
            return QByteArray();
        EXPECT_TRUE(linkImage({"map.rel"}).left(binary.size()) == binary);
        // sdasz80 equates a name only to a symbol of its own module, so the game includes the
        // start map's file and settings.inc into one.
        const QByteArray source = "\t.module game\n\t.area _CODE\nplayer_down = 0\n"
                                  "player_left = 1\nplayer_up = 2\nplayer_right = 3\n"
                                  "\t.db 0xAA\n\t.include \"map.s\"\n\t.include \"settings.inc\"\n"
                                  "\t.dw " +
                                  map.label +
                                  "\n\t.dw new_game_map\n\t.dw new_game_x,new_game_y,"
                                  "new_game_offset_x,new_game_offset_y,new_game_direction\n";
        WriteAll("game.s", source);
        if (!Runs(sdas, {"-o", "game.rel", "game.s"}))
            return QByteArray();
        return linkImage({"game.rel"});
    });
}

TEST_F(AssemblerProofTest, CIsCompiledBySdcc) {
    const QString sdcc = Tool("sdcc");
    const QString link = Tool("sdldz80");
    const QString makebin = Tool("makebin");
    ASSERT_FALSE(sdcc.isEmpty() || link.isEmpty() || makebin.isEmpty());
    // Three files compiled on their own and linked in this order: the byte 0xAA, the map, and
    // the game, which finds the map through settings.inc's declaration.
    WriteAll("pad.c", "const unsigned char pad = 0xAA;\n");
    const QStringList compile = {"-mz80", "--std-c11", "-c"};
    ASSERT_TRUE(Runs(sdcc, compile + QStringList{"pad.c", "-o", "pad.rel"}));
    Prove("c", QStringLiteral("map.c"), [&](const ProofMap& map) {
        const QByteArray game =
            "enum { player_down, player_left, player_up, player_right };\n"
            "#include \"settings.inc\"\n#include \"settings.inc\" /* the guards hold */\n"
            "const unsigned char* const where = " +
            map.label +
            ";\nconst unsigned char* const start_map = new_game_map;\n"
            "const unsigned int start[] = { new_game_x, new_game_y, new_game_offset_x,\n"
            "    new_game_offset_y, new_game_direction };\n";
        WriteAll("game.c", game);
        QFile::remove("game.ihx");
        QFile::remove("game.bin");
        if (!Runs(sdcc, compile + QStringList{"map.c", "-o", "map.rel"}) ||
            !Runs(sdcc, compile + QStringList{"game.c", "-o", "game.rel"}) ||
            !Runs(link, {"-n", "-i", "game.ihx", "pad.rel", "map.rel", "game.rel"}) ||
            !Runs(makebin, {"-s", "65536", "game.ihx", "game.bin"}))
            return QByteArray();
        return ReadAll("game.bin");
    });
}

} // namespace
