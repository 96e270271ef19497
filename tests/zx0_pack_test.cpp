// The packed maps: every stream the packer writes unpacks, through the reference unpacker, to
// the binary form it packed, with the delta the packer reported, over the anchor maps, random
// maps and the format's edges (gamma tiers, offset limits). And the binary form itself.
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "map/packed_export.h"
#include "map/zx0_pack.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "tests/zx0_cases.h"
#include "tests/zx0_reference.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <functional>

TEST(Zx0Pack, EveryStreamUnpacksToItsInputWithTheDeltaTheReferenceMeasures) {
    for (const Zx0Case& c : Zx0Cases()) {
        const Zx0Packed packed = PackZx0(c.data);
        const Zx0Unpacked back = Zx0Reference::Unpack(packed.stream);
        EXPECT_TRUE(back.ok) << c.name << ": " << back.error.toStdString();
        EXPECT_TRUE(back.data == c.data) << c.name << ": the unpacked bytes differ";
        EXPECT_EQ(packed.delta, back.delta) << c.name;
        if (c.offset) {
            EXPECT_NE(std::find(back.offsets.begin(), back.offsets.end(), c.offset),
                      back.offsets.end())
                << c.name;
        }
        for (int used : back.offsets)
            EXPECT_LE(used, kZx0MaxOffset) << c.name;
    }
    EXPECT_TRUE(PackZx0(QByteArray()).stream.isEmpty());
}

TEST(Zx0Pack, TheAnchorMapsPackWithinHalfAPercentOfTheOptimalSize) {
    // The reference packer's optimal sizes; the small maps may take one byte more.
    const struct {
        const char* map;
        int optimal;
        int size;
    } anchors[] = {{"village", 160, 386}, {"dungeon", 169, 4098},  {"world", 7923, 65027},
                   {"empty", 9, 65027},   {"noise", 65168, 65027}, {"row", 262, 257}};
    for (const auto& a : anchors) {
        const QByteArray binary = Zx0AnchorBinary(a.map);
        ASSERT_EQ(binary.size(), a.size) << a.map;
        const qsizetype packed = PackZx0(binary).stream.size();
        EXPECT_LE(packed, qsizetype(a.optimal + a.optimal / 200 + (a.optimal < 1000 ? 1 : 0)))
            << a.map;
    }
}

TEST(Zx0Pack, TheReferenceRefusesBrokenStreams) {
    const QByteArray good = PackZx0(Zx0AnchorBinary("village")).stream;
    ASSERT_TRUE(Zx0Reference::Unpack(good).ok);
    EXPECT_FALSE(Zx0Reference::Unpack(good.left(good.size() - 1)).ok) << "cut short";
    EXPECT_FALSE(Zx0Reference::Unpack(good + '\0').ok) << "a byte after the end";
    // A first literal block of one byte, then a copy from 2 bytes back: before the first byte.
    // Bits: 1 (one literal), 1 (new offset), 1 (high part 1); byte (127 - 1) << 1 | 1.
    EXPECT_FALSE(Zx0Reference::Unpack(QByteArray("\xE0"
                                                 "A"
                                                 "\xFD",
                                                 3))
                     .ok);
}

TEST(MapBinaryForm, HoldsTheSizeThenTheCellsRowByRowAndRefusesWhatIsNotAByte) {
    MapDocument doc = Zx0MakeMap(3, 2, [](int32_t x, int32_t y) { return x + 10 * y; });
    doc.tiles.at(2, 1) = 255;
    QByteArray binary;
    QString error;
    ASSERT_TRUE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(binary, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\xFF", 8));

    // A negative tile is the byte its .db line holds, 0xFF; a tile above 255 has no byte.
    doc.tiles.at(2, 1) = -1;
    ASSERT_TRUE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(binary, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\xFF", 8));
    doc.tiles.at(1, 1) = 256;
    doc.tiles.at(2, 1) = 300;
    EXPECT_FALSE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(error, kCellNotAByteReason.arg(1).arg(1).arg(256));
    EXPECT_EQ(binary, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\xFF", 8)) << "left alone";

    EXPECT_FALSE(
        MapBinaryForm(Zx0MakeMap(256, 1, [](int32_t, int32_t) { return 0; }), &binary, &error));
    EXPECT_EQ(error, kSizeNotAByteReason.arg(256).arg(1));
}

class PackedExportTest : public InTempDir {};

TEST_F(PackedExportTest, ExportPackWritesTheStreamAndItsDeltaAndRefusesCellsAboveAByte) {
    const MapDocument doc =
        Zx0MakeMap(24, 16, [](int32_t x, int32_t y) { return (x / 3 + y) % 5; });
    ASSERT_TRUE(SaveMapFile("town.map", doc));
    QByteArray binary;
    ASSERT_TRUE(MapBinaryForm(doc, &binary));
    const Zx0Packed expected = PackZx0(binary);

    CliRun run = RunCli({"export", "town.map", "town.zx0", "--pack", "zx0"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
    EXPECT_EQ(ReadAll("town.zx0"), expected.stream);

    // Into a folder, with the delta printed: the map's name with .zx0.
    ASSERT_TRUE(QDir().mkdir("build"));
    run = RunCli({"export", "-d", "build", "--pack", "zx0", "--verbose", "town.map"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("build/Packed.zx0: delta %1\n").arg(expected.delta).toUtf8());
    EXPECT_EQ(ReadAll("build/Packed.zx0"), expected.stream);

    // A tile above 255 is refused by name, and the earlier file stays.
    MapDocument big = doc;
    big.tiles.at(5, 2) = 300;
    ASSERT_TRUE(SaveMapFile("big.map", big));
    run = RunCli({"export", "big.map", "town.zx0", "--pack", "zx0"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(kCellNotAByteReason.arg(5).arg(2).arg(300).toUtf8()))
        << run.err.toStdString();
    EXPECT_EQ(ReadAll("town.zx0"), expected.stream);

    run = RunCli({"export", "town.map", "town.lz", "--pack", "lz4"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains("unknown packing method \"lz4\"")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists("town.lz"));
}

// With --syntax, the packed stream goes out as that syntax's data lines under the map's
// label: pasmo assembles them to exactly the stream, and the delta still follows on --verbose.
TEST_F(PackedExportTest, PackWithASyntaxWritesTheStreamAsDataLinesThatPasmoAssembles) {
    const QString pasmo = QStandardPaths::findExecutable(QStringLiteral("pasmo"));
    ASSERT_FALSE(pasmo.isEmpty()) << "pasmo is not installed (./test.sh installs it)";
    MapDocument doc = Zx0MakeMap(40, 30, [](int32_t x, int32_t y) { return (x * 7 + y / 3) % 9; });
    doc.name = "Cave";
    ASSERT_TRUE(SaveMapFile("cave.map", doc));
    QByteArray binary;
    ASSERT_TRUE(MapBinaryForm(doc, &binary));
    const Zx0Packed expected = PackZx0(binary);

    CliRun run = RunCli(
        {"export", "-d", "build", "--pack", "zx0", "--syntax", "db", "--verbose", "cave.map"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("build/Cave.asm: delta %1\n").arg(expected.delta).toUtf8());
    const QByteArray lines = ReadAll("build/Cave.asm");
    EXPECT_TRUE(lines.startsWith("map_cave:\n")) << lines.left(80).toStdString();

    WriteAll("cave.asm", lines);
    WriteAll("game.asm", "\torg 0\n\tinclude \"cave.asm\"\n");
    run = RunProgram(pasmo, {"--bin", "game.asm", "game.bin"});
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(ReadAll("game.bin") == expected.stream) << "pasmo's bytes differ from the stream";

    // --binary beside --pack says nothing more: refused before anything is written.
    run = RunCli({"export", "cave.map", "cave.zx0", "--pack", "zx0", "--binary"});
    EXPECT_EQ(run.code, 2);
    EXPECT_FALSE(QFile::exists("cave.zx0"));
}
