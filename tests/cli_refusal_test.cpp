// brindle-cli never asks, so whatever would lose data is refused before anything is written:
// an output that is one of the inputs, a batch that would write one file twice, a map name
// that would export as a hidden file.
#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A TMX map of 2 x 1 cells whose map property "name" is `name` (none when null).
QByteArray Tmx(const char* name) {
    QByteArray tmx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
                     "width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n";
    if (name)
        tmx += QByteArray(" <properties><property name=\"name\" value=\"") + name +
               "\"/></properties>\n";
    tmx += " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" "
           "tilecount=\"4\" columns=\"1\"><image source=\"tiles.bmp\" width=\"8\" "
           "height=\"32\"/></tileset>\n"
           " <layer id=\"1\" name=\"Tiles\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2"
           "</data></layer>\n</map>\n";
    return tmx;
}

QByteArray MapNamed(const QByteArray& name) {
    return MapFileBytes(name, 12, 8, [](int32_t x, int32_t) { return x % 4; });
}

class CliRefusalTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkpath("sub/map"));
        ASSERT_TRUE(QDir().mkdir("map"));
        WriteAll("town.map", MapNamed("town"));
        ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));
        WriteAll("town.tmx", Tmx("town"));
        ASSERT_EQ(symlink("town.map", "link.map"), 0);
        ASSERT_EQ(symlink("tiles.bmp", "link.bmp"), 0);
        ASSERT_EQ(symlink("town.tmx", "link.tmx"), 0);
        ASSERT_EQ(link("town.map", "hard.map"), 0);
    }
    // Every file of the project with a digest of its bytes, to see that a refusal changed
    // nothing.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const QString& folder : {QStringLiteral("."), QStringLiteral("map"),
                                      QStringLiteral("sub"), QStringLiteral("sub/map")})
            for (const QString& name : FilesIn(folder))
                files[(folder + QLatin1Char('/') + name).toStdString()] =
                    QCryptographicHash::hash(ReadAll(folder + QLatin1Char('/') + name),
                                             QCryptographicHash::Sha1)
                        .toHex()
                        .toStdString();
        return files;
    }
};

} // namespace

// Every verb that writes refuses an output that is one of its inputs, named as it is, through
// a link, through "..", or as another name of the same file; the input keeps its bytes.
TEST_F(CliRefusalTest, AnOutputThatIsAnInputIsRefused) {
    struct Case {
        QStringList args;
        const char* refused; // the output, as the message names it
        const char* input;   // the input it would destroy
        const char* message; // the failure's title and text for the verb's output
    };
    const char* exportFailed = "OpenFile() error: Can't export map.";
    const char* shotFailed = "Screenshot error: Can't write screenshot.";
    const char* tmxFailed = "TMX error: Can't write TMX map.";
    const char* saveFailed = "OpenFile() error: Can't save map !";
    const Case cases[] = {
        {{"export", "town.map", "town.map"}, "town.map", "town.map", exportFailed},
        {{"export", "town.map", "link.map"}, "link.map", "town.map", exportFailed},
        {{"export", "link.map", "sub/../town.map"}, "sub/../town.map", "link.map", exportFailed},
        {{"export", "town.map", "hard.map"}, "hard.map", "town.map", exportFailed},
        {{"screenshot", "town.map", "town.map", "--tileset", "tiles.bmp"},
         "town.map",
         "town.map",
         shotFailed},
        {{"screenshot", "town.map", "sub/../link.bmp", "--tileset", "tiles.bmp"},
         "sub/../link.bmp",
         "tiles.bmp",
         shotFailed},
        {{"to-tmx", "town.map", "link.map", "--tileset", "tiles.bmp"},
         "link.map",
         "town.map",
         tmxFailed},
        {{"to-tmx", "town.map", "./tiles.bmp", "--tileset", "link.bmp"},
         "./tiles.bmp",
         "link.bmp",
         tmxFailed},
        {{"from-tmx", "town.tmx", "town.tmx"}, "town.tmx", "town.tmx", saveFailed},
        {{"from-tmx", "link.tmx", "sub/../town.tmx"}, "sub/../town.tmx", "link.tmx", saveFailed},
    };
    // The default tileset and the map folder are inputs too.
    ASSERT_TRUE(QDir().mkdir("tiles"));
    ASSERT_EQ(symlink("../tiles.bmp", "tiles/tiles.bmp"), 0);
    const auto before = Snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, QByteArray(c.message) + " \"" + c.refused +
                               "\": The output is the same file as the input \"" + c.input +
                               "\"; nothing was written.\n");
        EXPECT_EQ(Snapshot(), before);
    }
    // The editor's default places: map/<name>.z80 and tiles/tiles.bmp.
    ASSERT_TRUE(QFile::copy("town.map", "map/town.z80"));
    const auto withExport = Snapshot();
    CliRun run = RunCli({"export", "map/town.z80"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "OpenFile() error: Can't export map. \"map/town.z80\": The output is the "
                       "same file as the input \"map/town.z80\"; nothing was written.\n");
    run = RunCli({"screenshot", "town.map", "tiles/../tiles.bmp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Screenshot error: Can't write screenshot. \"tiles/../tiles.bmp\": The "
                       "output is the same file as the input \"tiles/tiles.bmp\"; nothing was "
                       "written.\n");
    EXPECT_EQ(Snapshot(), withExport);
    // An output that does not exist yet is no input: the same verbs write it.
    EXPECT_EQ(RunCli({"export", "town.map", "sub/../town.z80"}).code, 0);
    EXPECT_EQ(RunCli({"from-tmx", "link.tmx", "sub/town.map"}).code, 0);
    EXPECT_EQ(ReadAll("sub/town.map"),
              MapFileBytes("town", 2, 1, [](int32_t x, int32_t) { return x; }));
}

// Two maps of one name would go to one file in a batch: the whole batch is refused before any
// export is written, naming both maps; so is a batch whose output would replace one of its
// maps. Maps of different names are all exported.
TEST_F(CliRefusalTest, BatchThatWouldLoseAMapIsRefusedWhole) {
    WriteAll("sub/town.map", MapNamed("town"));
    WriteAll("city.map", MapNamed("city"));
    CliRun run = RunCli({"export", "-d", "map", "city.map", "town.map", "sub/town.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "OpenFile() error: Can't export map. \"map/town.z80\": The maps "
                       "\"town.map\" and \"sub/town.map\" are both named \"town\"; nothing was "
                       "exported.\n");
    EXPECT_TRUE(FilesIn("map").isEmpty());

    // A batch whose output is one of its maps: map/town.z80 holds the map "town" itself.
    ASSERT_TRUE(QFile::copy("town.map", "map/town.z80"));
    run = RunCli({"export", "-d", "map", "city.map", "map/town.z80"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "OpenFile() error: Can't export map. \"map/town.z80\": The output is the "
                       "same file as the input \"map/town.z80\"; nothing was written.\n");
    EXPECT_EQ(FilesIn("map"), QStringList{"town.z80"});
    EXPECT_EQ(ReadAll("map/town.z80"), MapNamed("town"));

    run = RunCli({"export", "-d", "map", "city.map", "town.map"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(FilesIn("map"), QStringList({"city.z80", "town.z80"}));
    EXPECT_TRUE(ReadAll("map/town.z80").startsWith("map_town:\r\n"));
}

// An empty map name, from the map property or from a file name that is only an extension,
// would export as the hidden file map/.z80: from-tmx refuses it and writes nothing.
TEST_F(CliRefusalTest, FromTmxRefusesAnEmptyMapName) {
    WriteAll("empty.tmx", Tmx(""));
    WriteAll(".tmx", Tmx(nullptr));
    struct Case {
        const char* in;
        const char* reason;
    } const cases[] = {
        {"empty.tmx", "The map property \"name\" gives an empty map name; a map needs one, as "
                      "its export is named after it."},
        {".tmx", "The file name gives an empty map name; a map needs one, as its export is named "
                 "after it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const CliRun run = RunCli({"from-tmx", c.in, "out.map"});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, QByteArray("TMX error: Can't read TMX map. \"") + c.in +
                               "\": " + c.reason + "\n");
        EXPECT_FALSE(QFile::exists("out.map"));
    }
    WriteAll("named.tmx", Tmx(nullptr));
    EXPECT_EQ(RunCli({"from-tmx", "named.tmx", "out.map"}).code, 0);
    EXPECT_TRUE(ReadAll("out.map").startsWith("named\r\n"));
}
