// brindle-cli to-tmx and from-tmx through the real executable.
#include "map/tmx_format.h"
#include "tests/cli_run.h"
#include "tests/test_support.h"
#include "tests/tiled_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <sys/stat.h>

namespace {

// Runs the built command-line program on small maps and TMX files in a temporary folder, then
// checks its exit code, its standard error and the files it leaves. Input documents are nested
// from the inside out: Csv makes a data element, Layer wraps it and Tmx adds the map and tileset
// around it. The fixture lays out the folders, and its Run keeps the standard error of the latest
// command for the checks that follow. The refusal tests write their inputs first, list the folder,
// run the commands and compare the listing again, so a stray or temporary output shows as a
// difference.
const QString kSourceDir = QStringLiteral(BRINDLE_SOURCE_DIR);

// A map of 3 x 2 cells as Tiled writes one, with `body` after the map's attributes.
QByteArray Tmx(const QByteArray& body) {
    // With firstgid 1, gid n stands for tile n - 1. The picture is 40 tiles of 8 pixels, hence the
    // height of 320. No test creates t.bmp, so the conversions that succeed also show that
    // from-tmx doesn't need the picture.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
           "orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"8\" "
           "tileheight=\"8\" infinite=\"0\">\n"
           "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" "
           "tilecount=\"40\" columns=\"1\"><image source=\"t.bmp\" width=\"8\" "
           "height=\"320\"/></tileset>\n" +
           body + "\n</map>\n";
}

// `data` must bring its own data element. The name goes in unescaped, so it can't hold quotes or
// markup. Each layer gets id 1, even when a document has two, so layers can be told apart by name
// only.
QByteArray Layer(const QByteArray& name, const QByteArray& data) {
    return "<layer id=\"1\" name=\"" + name + "\" width=\"3\" height=\"2\">" + data + "</layer>";
}

QByteArray Csv(const QByteArray& gids) {
    return "<data encoding=\"csv\">" + gids + "</data>";
}

class CliTmxTest : public InTempDir {
  protected:
    // The sample project's layout: the tileset in tiles/, maps in map/.
    void SetUp() override {
        // The base class must go first: the relative paths below are meant to land in its
        // temporary folder. A failed ASSERT here keeps the test body from running.
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("tiles")));
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("map")));
        ASSERT_TRUE(QFile::copy(kSourceDir + QStringLiteral("/example/tiles/tiles.bmp"),
                                QStringLiteral("tiles/tiles.bmp")));
        ASSERT_TRUE(QFile::copy(kSourceDir + QStringLiteral("/example/map/village.map"),
                                QStringLiteral("map/village.map")));
    }
    // Replaces `errors` on each call, so check it before the next Run. Streaming it after
    // EXPECT_EQ(Run(...)) works because the message is built after the condition has been
    // evaluated.
    int Run(const QStringList& args) {
        const CliRun run = RunCli(args);
        errors = run.err;
        return run.code;
    }
    QByteArray errors;
};

} // namespace

TEST_F(CliTmxTest, MapsGoToTmxAndBackByteForByte) {
    ExpectTmxRoundTrips([this](const QByteArray& mapBytes) {
        WriteAll("map/in.map", mapBytes);
        // The lambda can run more than once. Without these two removals, a conversion that wrote
        // nothing could pass on the files of the round before.
        QFile::remove("map/out.tmx");
        QFile::remove("back.map");
        EXPECT_EQ(Run({"to-tmx", "map/in.map", "map/out.tmx"}), 0) << errors.toStdString();
        // Success must also be silent: a warning with exit code 0 fails here.
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        // The default tileset, named relative to the TMX.
        EXPECT_TRUE(ReadAll("map/out.tmx")
                        .contains("<image source=\"../tiles/tiles.bmp\" "
                                  "width=\"8\" height=\"312\"/>"));
        EXPECT_EQ(Run({"from-tmx", "map/out.tmx", "back.map"}), 0) << errors.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        return ReadAll("back.map");
    });
}

// Tiled's own renderer draws the TMX as brindle-cli screenshot draws the map: every tile in
// its place, the tileset found from wherever the TMX is.
TEST_F(CliTmxTest, TmxRasterizerDrawsTheTmxAsScreenshotDrawsTheMap) {
    if (!TiledInstalled("tmxrasterizer"))
        GTEST_SKIP() << "tmxrasterizer is not installed (Debian package tiled)";
    // Every tile of the 39, each beside many others.
    WriteAll("map/every.map", MapFileBytes("Every tile", 39, 5, [](int32_t x, int32_t y) {
                 // Row y is the sequence 0 to 38 shifted by y * (y + 3), that is by 0, 4, 10, 18
                 // and 28. The shift grows by a different step each time, so a tile gets a new
                 // neighbour below it in each row: under tile 5 come 9, then 15 two rows down.
                 return (x + y * (y + 3)) % 39;
             }));
    ASSERT_TRUE(QDir().mkpath("sets"));
    // Another name in another folder, so that the second case can't pass by falling back to
    // tiles/tiles.bmp.
    ASSERT_TRUE(QFile::copy("tiles/tiles.bmp", "sets/other.bmp"));
    struct Case {
        QString map;
        QString tmx;
        QStringList tileset; // the option, or none for tiles/tiles.bmp
    };
    const Case cases[] = {
        {QStringLiteral("map/village.map"), QStringLiteral("map/village.tmx"), {}},
        {QStringLiteral("map/every.map"),
         QStringLiteral("out/deep/every.tmx"),
         {QStringLiteral("--tileset"), QStringLiteral("sets/other.bmp")}},
    };
    // to-tmx doesn't create missing folders; the refusal test below relies on that.
    ASSERT_TRUE(QDir().mkpath("out/deep"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.toStdString());
        // An empty `tileset` adds no arguments. Both commands get the same option, or the two
        // pictures would differ for that reason alone. They are ASSERTs because ours.png is
        // reused: after a failed screenshot, the picture of the case before would be compared.
        ASSERT_EQ(Run(QStringList{"to-tmx", c.map, c.tmx} + c.tileset), 0) << errors.toStdString();
        ASSERT_EQ(Run(QStringList{"screenshot", c.map, "ours.png"} + c.tileset), 0)
            << errors.toStdString();
        ExpectTmxRasterizerDraws(c.tmx, QImage(QStringLiteral("ours.png")), dir.path());
    }
}

TEST_F(CliTmxTest, ToTmxRefusesAMapItCannotWriteAndWritesNothing) {
    // Cells (3, 2) and (11, 7) hold no tile of the 39.
    WriteAll("odd.map", MapFileBytes("Odd", 12, 8, [](int32_t x, int32_t y) {
                 // One tile past each end of the range 0 to 38. The message must name the first
                 // cell in row order and count both.
                 return x == 3 && y == 2 ? 39 : (x == 11 && y == 7 ? -1 : 1);
             }));
    WriteAll("old.tmx", "old tmx");
    struct Case {
        QStringList args;
        QByteArray error; // the whole of standard error
    };
    const Case cases[] = {
        {{"to-tmx", "odd.map", "old.tmx"},
         "TMX error: Can't convert map to TMX. \"odd.map\": Cell (3, 2) holds tile 39, which "
         "the tileset (tiles 0 to 38) doesn't have; 2 cells in all hold no tile of the "
         "tileset.\n"},
        {{"to-tmx", "odd.map", "new.tmx"},
         "TMX error: Can't convert map to TMX. \"odd.map\": Cell (3, 2) holds tile 39, which "
         "the tileset (tiles 0 to 38) doesn't have; 2 cells in all hold no tile of the "
         "tileset.\n"},
        {{"to-tmx", "missing.map", "old.tmx"},
         "ReadFile() error: Can't load map. \"missing.map\": No such file or directory\n"},
        {{"to-tmx", "map/village.map", "old.tmx", "--tileset", "none.bmp"},
         "LoadImage() error: Can't locate \"none.bmp\": No such file or directory\n"},
        {{"to-tmx", "map/village.map", "no/such/folder/v.tmx"},
         "TMX error: Can't write TMX map. \"no/such/folder/v.tmx\": No such file or "
         "directory\n"},
    };
    // Taken after the last input is written; new.tmx is not in it, so the listing must stay free
    // of it.
    const QStringList before = FilesIn(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_EQ(errors.toStdString(), c.error.toStdString());
        EXPECT_EQ(FilesIn(dir.path()), before);
        EXPECT_EQ(ReadAll("old.tmx"), "old tmx");
    }
}

TEST_F(CliTmxTest, FromTmxRefusesWhatAMapCannotHoldAndWritesNothing) {
    WriteAll("zstd.tmx",
             Tmx(Layer("Ground", "<data encoding=\"base64\" compression=\"zstd\">KLUv/QBYAA"
                                 "</data>")));
    // Gid 2 flipped horizontally: 0x80000002.
    WriteAll("flipped.tmx", Tmx(Layer("Ground", Csv("1,2147483650,1,1,1,1"))));
    // Three cells where 3 x 2 = 6 are needed.
    WriteAll("short.tmx", Tmx(Layer("Ground", Csv("1,1,1"))));
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would wait
    // forever. The refusal has to come before that.
    ASSERT_EQ(mkfifo("pipe.tmx", 0600), 0);
    ASSERT_TRUE(QDir().mkpath("folder.tmx"));
    // A well-formed map one byte longer than the longest read: reading only that much would
    // end in white space after </map> and accept it.
    QByteArray padded = Tmx(Layer("Ground", Csv("1,1,1,1,1,1")));
    // A document of n bytes gets kTmxMaxBytes + 1 - n spaces, which makes the file exactly one
    // byte too long whatever n is.
    padded.append(kTmxMaxBytes + 1 - padded.size(), ' ');
    WriteAll("padded.tmx", padded);
    WriteAll("old.map", "old map");

    const QByteArray start = "TMX error: Can't read TMX map. ";
    struct Case {
        const char* tmx;
        QByteArray error; // the whole of standard error after `start`
    };
    const Case cases[] = {
        {"zstd.tmx", "\"zstd.tmx\": The layer \"Ground\" is compressed with zstd, which Brindle "
                     "can't read; choose CSV or Base64 (zlib or gzip) as the tile layer format "
                     "in Tiled's map properties.\n"},
        {"flipped.tmx", "\"flipped.tmx\": Cell (1, 0) of the layer \"Ground\" is flipped or "
                        "rotated, which a Brindle map can't show.\n"},
        {"short.tmx", "\"short.tmx\": The layer \"Ground\" holds 3 cells; a 3 × 2 map has 6.\n"},
        {"missing.tmx", "\"missing.tmx\": No such file or directory\n"},
        {"pipe.tmx", "\"pipe.tmx\": Not a regular file\n"},
        {"folder.tmx", "\"folder.tmx\": Is a folder\n"},
        {"padded.tmx", "\"padded.tmx\": The file is larger than 32 MiB, far more than a map of "
                       "255 × 255 cells needs.\n"},
    };
    const QStringList before = FilesIn(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmx);
        // Each bad input is tried over an existing file, which must keep its bytes, and towards a
        // new name, which must not appear.
        for (const char* out : {"old.map", "new.map"}) {
            EXPECT_EQ(Run({"from-tmx", c.tmx, out}), 1);
            EXPECT_EQ(errors.toStdString(), (start + c.error).toStdString());
        }
        EXPECT_EQ(FilesIn(dir.path()), before);
        EXPECT_EQ(ReadAll("old.map"), "old map");
    }

    // A map read well but written nowhere.
    WriteAll("good.tmx", Tmx(Layer("Ground", Csv("1,1,1,1,1,1"))));
    // Reading succeeds here, so the message comes from saving the map and lacks the `start`
    // prefix.
    EXPECT_EQ(Run({"from-tmx", "good.tmx", "no/such/folder/x.map"}), 1);
    EXPECT_EQ(errors.toStdString(), "OpenFile() error: Can't save map ! \"no/such/folder/x.map\": "
                                    "No such file or directory\n");
}

TEST_F(CliTmxTest, AFullDiskLeavesTheOldOutputAsItWas) {
    WriteAll("map/big.map", MapFileBytes("Big", 255, 255, [](int32_t x, int32_t y) {
                 // The remainder keeps each tile within 0 to 38, so to-tmx accepts the map. Its
                 // 65,025 cells make both outputs large, which a write has to be to run into the
                 // limit below.
                 return (x * 7 + y * 3) % 39;
             }));
    // Made under normal conditions, as it is the input of the from-tmx case.
    ASSERT_EQ(Run({"to-tmx", "map/big.map", "big.tmx"}), 0) << errors.toStdString();
    WriteAll("old.tmx", "old tmx");
    WriteAll("old.map", "old map");
    for (const QStringList& args : {QStringList{"to-tmx", "map/big.map", "old.tmx"},
                                    QStringList{"from-tmx", "big.tmx", "old.map"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // This doesn't go through Run, so `errors` still belongs to the command above; use
        // run.err. The expected "File too large" is the system's text for a file size limit, not
        // for a file system without free space.
        const CliRun run = RunCliOnAFullDisk(args);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        // args[2] is the output path. Only the end is compared, because the two commands begin
        // their messages differently.
        EXPECT_TRUE(run.err.endsWith("\"" + args[2].toUtf8() + "\": File too large\n"))
            << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll("old.tmx"), "old tmx");
    EXPECT_EQ(ReadAll("old.map"), "old map");
    // The folders map and tiles exist too but aren't listed: FilesIn gives just the files directly
    // in the folder, sorted by name.
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"big.tmx", "old.map", "old.tmx"}));
}

TEST_F(CliTmxTest, LayerPicksTheNamedTileLayerAndTheNameFallsBackToTheFileName) {
    // No name property: the map is named after the file, without its last extension.
    WriteAll("two.layers.tmx",
             Tmx(Layer("Ground", Csv("1,2,3,4,5,6")) + "<group name=\"Upper\">" +
                 Layer("Roofs", "<data><tile gid=\"7\"/><tile/><tile gid=\"9\"/>"
                                "<tile gid=\"10\"/><tile gid=\"11\"/><tile gid=\"12\"/></data>") +
                 "</group>"));
    struct Case {
        QStringList layer;
        // Each is the gid less one: gid 7 gives tile 6. A tile element without a gid is an empty
        // cell and becomes tile 0, the same as gid 1, so Roofs starts 6, 0, 8.
        std::vector<int32_t> tiles; // row by row
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{"--layer", "Ground"}, {0, 1, 2, 3, 4, 5}},
        {{"--layer", "Roofs"}, {6, 0, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer.join(' ').toStdString());
        // Keeps the result of the case before from standing in for this one.
        QFile::remove("out.map");
        ASSERT_EQ(Run(QStringList{"from-tmx", "two.layers.tmx", "out.map"} + c.layer), 0)
            << errors.toStdString();
        EXPECT_EQ(ReadAll("out.map"), MapFileBytes("two.layers", 3, 2, [&](int32_t x, int32_t y) {
                      // Row by row with 3 cells to a row: cell (2, 1) is 1 * 3 + 2 = 5, the last.
                      return c.tiles[size_t(y * 3 + x)];
                  }));
    }
    // A group is not a tile layer; the map read last stays as it was.
    const QByteArray last = ReadAll("out.map");
    EXPECT_EQ(Run({"from-tmx", "two.layers.tmx", "out.map", "--layer", "Upper"}), 1);
    EXPECT_EQ(ReadAll("out.map"), last);
    EXPECT_EQ(errors.toStdString(), "TMX error: Can't read TMX map. \"two.layers.tmx\": The map "
                                    "has no tile layer named \"Upper\".\n");
}
