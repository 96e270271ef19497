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
#include "tests/zx0_reference.h"

#include <algorithm>
#include <functional>
#include <random>

namespace {

QByteArray AnchorBinary(const char* map) {
    MapDocument doc;
    QString error;
    QByteArray binary;
    EXPECT_TRUE(LoadMapFile(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/data/pack/%1.map").arg(map),
                            doc, &error))
        << error.toStdString();
    EXPECT_TRUE(MapBinaryForm(doc, &binary, &error)) << error.toStdString();
    return binary;
}

MapDocument MakeMap(int32_t width, int32_t height,
                    const std::function<int32_t(int32_t, int32_t)>& tile) {
    MapDocument doc;
    ResetMapDocument(doc, "Packed", width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            doc.tiles.at(x, y) = tile(x, y);
    return doc;
}

QByteArray Binary(const MapDocument& doc) {
    QByteArray binary;
    EXPECT_TRUE(MapBinaryForm(doc, &binary));
    return binary;
}

// Packs `data`, unpacks the stream with the reference and checks the round trip and the delta.
// Returns what the reference saw.
Zx0Unpacked RoundTrip(const QByteArray& data, const std::string& what) {
    const Zx0Packed packed = PackZx0(data);
    const Zx0Unpacked back = Zx0Reference::Unpack(packed.stream);
    EXPECT_TRUE(back.ok) << what << ": " << back.error.toStdString();
    EXPECT_TRUE(back.data == data) << what << ": the unpacked bytes differ";
    EXPECT_EQ(packed.delta, back.delta) << what;
    return back;
}

bool UsesOffset(const Zx0Unpacked& u, int offset) {
    return std::find(u.offsets.begin(), u.offsets.end(), offset) != u.offsets.end();
}

// Random bytes from a seed.
QByteArray Noise(int size, uint32_t seed, int alphabet = 256) {
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() % uint32_t(alphabet));
    return bytes;
}

} // namespace

TEST(Zx0Pack, TheAnchorMapsRoundTripWithinHalfAPercentOfTheOptimalSize) {
    // The reference packer's optimal sizes; the small maps may take one byte more.
    const struct {
        const char* map;
        int optimal;
        int size;
    } anchors[] = {{"village", 160, 386}, {"dungeon", 169, 4098},  {"world", 7923, 65027},
                   {"empty", 9, 65027},   {"noise", 65168, 65027}, {"row", 262, 257}};
    for (const auto& a : anchors) {
        const QByteArray binary = AnchorBinary(a.map);
        ASSERT_EQ(binary.size(), a.size) << a.map;
        RoundTrip(binary, a.map);
        const qsizetype packed = PackZx0(binary).stream.size();
        EXPECT_LE(packed, qsizetype(a.optimal + a.optimal / 200 + (a.optimal < 1000 ? 1 : 0)))
            << a.map;
    }
}

TEST(Zx0Pack, RandomMapsAndTheSmallestInputsRoundTrip) {
    std::mt19937 random(26);
    for (int i = 0; i < 40; ++i) {
        const int32_t width = int32_t(1 + random() % 255), height = int32_t(1 + random() % 40);
        // From two tiles (long matches) to every byte (almost no match).
        const uint32_t tiles = uint32_t(1) << (1 + i % 8);
        const uint32_t seed = random();
        std::mt19937 cells(seed);
        const MapDocument doc = MakeMap(width, height, [&](int32_t x, int32_t y) {
            // Rows that partly repeat the row above, as maps do.
            return (cells() % 3 == 0 && y > 0) ? int32_t((x * 7 + y) % tiles)
                                               : int32_t(cells() % tiles);
        });
        RoundTrip(Binary(doc), "random map " + std::to_string(i));
    }
    RoundTrip(Binary(MakeMap(1, 1, [](int32_t, int32_t) { return 0; })), "1 x 1, tile 0");
    RoundTrip(Binary(MakeMap(1, 1, [](int32_t, int32_t) { return 255; })), "1 x 1, tile 255");
    RoundTrip(Binary(MakeMap(255, 255, [](int32_t, int32_t) { return 7; })), "one tile");
    for (int size = 1; size <= 4; ++size)
        RoundTrip(Noise(size, uint32_t(size)), "bytes: " + std::to_string(size));
    EXPECT_TRUE(PackZx0(QByteArray()).stream.isEmpty());
}

TEST(Zx0Pack, RunsAndLiteralRunsAtEveryGammaTierRoundTrip) {
    // A run of one byte n + 1 long is a literal and a copy of n at offset 1; a stretch of
    // noise n long is a literal block of n. Both at n = 2^k - 1, 2^k and 2^k + 1.
    std::vector<int> lengths;
    for (int k = 0; k <= 15; ++k)
        for (int d = -1; d <= 1; ++d)
            if ((1 << k) + d >= 1)
                lengths.push_back((1 << k) + d);
    for (int n : lengths) {
        if (n >= 65000)
            continue;
        QByteArray data = Noise(3, uint32_t(n));
        data += QByteArray(n + 1, 'x');
        data += Noise(2, uint32_t(n) + 1);
        const Zx0Unpacked run = RoundTrip(data, "a run of " + std::to_string(n + 1));
        if (n >= 2) {
            EXPECT_TRUE(UsesOffset(run, 1)) << n;
        }
        if (n <= 32768)
            RoundTrip(Noise(n, uint32_t(n) * 3), "noise of " + std::to_string(n));
    }
}

TEST(Zx0Pack, CopiesReachTheOffsetsAtTheEdgesOfTheirCodes) {
    // Noise of `offset` bytes, then its first 24 bytes again: the copy can only come from
    // exactly that far back. 32641 is beyond every offset and must be taken as literals.
    for (int offset : {1, 2, 127, 128, 129, 255, 256, 257, 384, 385, 16384, 32639, 32640, 32641}) {
        QByteArray data = Noise(std::max(offset, 24), uint32_t(offset));
        if (offset < 24)
            data = Noise(offset, uint32_t(offset)).repeated(64 / offset + 1);
        else
            data += data.left(24);
        const Zx0Unpacked back = RoundTrip(data, "offset " + std::to_string(offset));
        if (offset <= kZx0MaxOffset) {
            EXPECT_TRUE(UsesOffset(back, offset)) << offset;
        }
        for (int used : back.offsets)
            EXPECT_LE(used, kZx0MaxOffset);
    }
}

TEST(Zx0Pack, TheReferenceRefusesBrokenStreams) {
    const QByteArray good = PackZx0(AnchorBinary("village")).stream;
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
    MapDocument doc = MakeMap(3, 2, [](int32_t x, int32_t y) { return x + 10 * y; });
    doc.tiles.at(2, 1) = 255;
    QByteArray binary;
    QString error;
    ASSERT_TRUE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(binary, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\xFF", 8));

    doc.tiles.at(1, 1) = 256;
    doc.tiles.at(2, 1) = -1;
    EXPECT_FALSE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(error, kBinaryCellReason.arg(1).arg(1).arg(256));
    doc.tiles.at(1, 1) = 0;
    EXPECT_FALSE(MapBinaryForm(doc, &binary, &error));
    EXPECT_EQ(error, kBinaryCellReason.arg(2).arg(1).arg(-1));
    EXPECT_EQ(binary, QByteArray("\x03\x02\x00\x01\x02\x0A\x0B\xFF", 8)) << "left alone";

    EXPECT_FALSE(
        MapBinaryForm(MakeMap(256, 1, [](int32_t, int32_t) { return 0; }), &binary, &error));
    EXPECT_EQ(error, kBinarySizeReason.arg(256).arg(1));
}

class PackedExportTest : public InTempDir {};

TEST_F(PackedExportTest, ExportPackWritesTheStreamAndItsDeltaAndRefusesCellsAboveAByte) {
    const MapDocument doc = MakeMap(24, 16, [](int32_t x, int32_t y) { return (x / 3 + y) % 5; });
    ASSERT_TRUE(SaveMapFile("town.map", doc));
    const Zx0Packed expected = PackZx0(Binary(doc));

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
    EXPECT_TRUE(run.err.contains(kBinaryCellReason.arg(5).arg(2).arg(300).toUtf8()))
        << run.err.toStdString();
    EXPECT_EQ(ReadAll("town.zx0"), expected.stream);

    run = RunCli({"export", "town.map", "town.lz", "--pack", "lz4"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains("unknown packing method \"lz4\"")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists("town.lz"));
}
