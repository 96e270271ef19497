// Inputs a hostile user can put where the editor and brindle-cli read: a data.ini that is not
// a file, start map paths that leave the project, TMX maps built to make the reader slow,
// bitmaps at the edge of their format, maps too wide for a picture.
#include "map/map_file.h"
#include "map/tmx_format.h"
#include "project/project_database.h"
#include "project/settings_include.h"
#include "shell/file_commands.h"
#include "tests/cli_run.h"
#include "tests/process_support.h"
#include "tests/shell_fixture.h"
#include "tests/test_support.h"
#include "view/render.h"
#include "view/screenshot.h"
#include "view/tileset.h"

#include <QDir>
#include <QStringEncoder>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostileInputTest : public InTempDir {};

// A data.ini that is not a regular file, or is larger than any project's.
struct SpecialDatabase {
    const char* what;
    const char* reason;
    bool (*make)();
};
const SpecialDatabase kSpecialDatabases[] = {
    {"a FIFO", "Not a regular file", [] { return mkfifo("data.ini", 0644) == 0; }},
    {"a link to /dev/zero", "Not a regular file",
     [] { return symlink("/dev/zero", "data.ini") == 0; }},
    {"a folder", "Is a folder", [] { return QDir().mkdir("data.ini"); }},
    {"65 MiB of zeros", "Larger than 64 MiB, far more than a project's settings and attacks take",
     [] {
         WriteAll("data.ini", "[Project]\r\nNew game X = 3\r\n");
         return truncate("data.ini", off_t(65) << 20) == 0;
     }},
};

// A TMX map of 3 x 2 cells named "Caf\xE9" with `extra` before its layer and `attributes` on
// its <properties> element.
QByteArray Tmx(const QByteArray& extra = {}, const QByteArray& attributes = {},
               const QByteArray& declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
    return declaration +
           "\n<map version=\"1.8\" orientation=\"orthogonal\" width=\"3\" height=\"2\" "
           "tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n <properties" +
           attributes +
           "><property name=\"name\" value=\"Caf&#233;\"/></properties>\n"
           " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" "
           "tilecount=\"8\" columns=\"1\"><image source=\"t.bmp\" width=\"8\" "
           "height=\"64\"/></tileset>\n" +
           extra +
           " <layer id=\"1\" name=\"Ground\" width=\"3\" height=\"2\"><data "
           "encoding=\"csv\">1,2,3,4,5,6</data></layer>\n</map>\n";
}

// ` a0="" a1="" ...`
QByteArray Attributes(int count) {
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " attribute" + QByteArray::number(i) + "=\"\"";
    return attributes;
}

// The kind of file under a name, without following a link.
mode_t TypeOf(const char* name) {
    struct stat st {};
    return lstat(name, &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

// data.ini as a FIFO made the editor and brindle-cli settings wait for ever (the file was
// opened for writing too, so the process was a writer of its own FIFO); as a link to /dev/zero
// they read until memory ran out. Now such a database can't be opened: the editor starts
// silently with empty settings, Ok in Project parameters stores nothing in it, and brindle-cli
// settings fails with the reason. The file stays what it was.
TEST_F(HostileInputTest, DatabaseThatIsNotAFileCantBeOpened) {
    QDir().mkpath("tiles");
    QDir().mkpath("map");
    ASSERT_TRUE(MakeTilesetImage(8).save("tiles/tiles.bmp", "BMP"));
    for (const SpecialDatabase& c : kSpecialDatabases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const mode_t type = TypeOf("data.ini");

        ProjectSettings settings;
        AttackTable attacks;
        QString error;
        EXPECT_FALSE(LoadProjectDatabase(settings, attacks, QString(), &error));
        EXPECT_EQ(error.toStdString(), c.reason);
        EXPECT_TRUE(settings.new_game_map.isEmpty());
        EXPECT_EQ(settings.new_game_x, 0);
        EXPECT_EQ(attacks.size(), 0);
        settings.new_game_x = 5;
        EXPECT_FALSE(WriteProjectSettings(settings));

        const CliRun run = RunCli({"settings"});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.toStdString(), std::string("OpenFile() error: Can't read or create the "
                                                     "project database. \"data.ini\": ") +
                                             c.reason + "\n");
        EXPECT_FALSE(QFile::exists("settings.inc"));

        // The editor starts without a word.
        ScriptedPrompter prompter;
        ScriptedDialogs dialogs;
        {
            EditorShell shell(prompter, dialogs);
            EXPECT_TRUE(shell.StartUp());
            EXPECT_TRUE(shell.projectSettings().new_game_map.isEmpty());
            EXPECT_EQ(shell.projectSettings().new_game_x, 0);
            shell.ShutDown();
        }
        EXPECT_TRUE(prompter.shown.empty());

        // The real editor gets past the database to the tileset.
        FileOpenWatch watch("tiles");
        ASSERT_TRUE(watch.watching());
        const pid_t editor = StartProgram(BRINDLE_EXE, {}, "C.UTF-8");
        EXPECT_TRUE(watch.waitForOpen("tiles.bmp", 20)) << "the editor stopped at data.ini";
        KillProgram(editor);

        EXPECT_EQ(TypeOf("data.ini"), type) << "left as it was";
        if (type == S_IFDIR)
            ASSERT_TRUE(QDir().rmdir("data.ini"));
        else
            ASSERT_EQ(unlink("data.ini"), 0);
    }
}

// The start map path of data.ini names a map of the project. One that leaves the project
// folder (an absolute path, a drive letter, ".." with a slash or a backslash) is a map that
// can't be opened: its first line never reaches settings.inc (as root, a line of /etc/shadow
// did).
TEST_F(HostileInputTest, StartMapOutsideTheProjectIsNotRead) {
    ASSERT_TRUE(QDir().mkpath("proj/map"));
    WriteAll("proj/map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    WriteAll("secret.map", "root:secret\r\n");
    const QString secret = path("secret.map");
    QString backslashed = secret;
    backslashed.replace('/', '\\');
    struct Case {
        QString stored;
        bool read;
    };
    const Case cases[] = {
        {"map\\town.map", true},
        {"map/town.map", true},
        {".\\map\\.\\town.map", true},
        {"..\\secret.map", false},
        {"../secret.map", false},
        {"map\\..\\..\\secret.map", false},
        {"map/../../secret.map", false},
        {"map\\..\\map\\town.map", false},
        {secret, false},
        {backslashed, false},
        {"C:\\secret.map", false},
        {"c:secret.map", false},
        {"\\\\server\\share\\secret.map", false},
    };
    // A name that begins with ':' is a file of the project too, not one of Qt's resources.
    EXPECT_EQ(ResolveProjectPath(":map\\town.map", "proj").toStdString(), "proj/:map/town.map");
    ASSERT_TRUE(QDir::setCurrent("proj"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ProjectSettings settings;
        settings.new_game_map = c.stored.toLatin1();
        const QByteArray expectedLine = c.read ? "#define new_game_map\tmap_town\r\n" : "";
        const QByteArray text = SettingsIncludeText(settings);
        EXPECT_EQ(text.contains("#define new_game_map\t"), c.read);
        EXPECT_EQ(text.contains(expectedLine), true);
        EXPECT_FALSE(text.contains("secret"));

        // The same through brindle-cli settings, from the project's data.ini.
        WriteAll("data.ini", "[Project]\r\nNew game map = " + settings.new_game_map + "\r\n");
        const CliRun run = RunCli({"settings"});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(ReadAll("settings.inc"), text);
    }
    // brindle-cli check says why such a start map can't be loaded.
    WriteAll("data.ini", "[Project]\r\nNew game map = ..\\secret.map\r\n[Attacks]\r\n"
                         "Attacks number = 0\r\n0.id = 1\r\n");
    const CliRun check = RunCli({"check", "map/town.map"});
    EXPECT_TRUE(check.err.contains("data.ini: The start map \"..\\secret.map\" can't be loaded: "
                                   "it lies outside the project folder\n"))
        << check.err.toStdString();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

// The XML parser compares each attribute of an element with all before it: 40,000 attributes
// (578 kB) took 6 to 7 seconds, and the 32 MiB bound allowed hours. An element may have 64
// attributes and a file a million elements and attributes, with the parser's work on them
// bounded in all; the figures are in bench/tmx_bench.cpp. Whatever encoding the file is in,
// the bounds see what the parser reads.
TEST_F(HostileInputTest, TmxMarkupIsBoundedBeforeItIsParsed) {
    const QByteArray objects =
        " <objectgroup>" +
        QByteArray("<object id=\"1\" x=\"2\" y=\"3\" width=\"8\"/>").repeated(200001) +
        "</objectgroup>\n";
    // Inside <map>: 63 groups make 64 elements deep.
    const QByteArray deep =
        QByteArray("<group>").repeated(63) + QByteArray("</group>").repeated(63) + "\n";
    struct Case {
        const char* what;
        QByteArray tmx;
        const char* refusal; // null: read
    };
    const Case cases[] = {
        {"40,000 attributes on one element", Tmx({}, Attributes(40000)),
         "An element has more than 64 attributes; a TMX element has a handful."},
        {"65 attributes", Tmx({}, Attributes(65)),
         "An element has more than 64 attributes; a TMX element has a handful."},
        {"64 attributes", Tmx({}, Attributes(64)), nullptr},
        {"a million objects' elements and attributes", Tmx(objects),
         "The file holds more than 1,000,000 elements and attributes, far more than a TMX map "
         "of 255 × 255 cells needs."},
        {"a million elements in UTF-16", Tmx(objects, {}, "<?xml version=\"1.0\"?>"),
         "The file holds more than 1,000,000 elements and attributes, far more than a TMX map "
         "of 255 × 255 cells needs."},
        {"groups 64 deep", Tmx(deep), nullptr},
        {"groups 65 deep", Tmx("<group>" + deep + "</group>"),
         "The file nests elements more than 64 deep."},
        {"a DTD after a comment", "<!-- <map> -->\n<!DOCTYPE map>\n" + Tmx().mid(39),
         "The file has a document type declaration (DTD), which a TMX map never needs; it is "
         "refused."},
        {"attributes holding markup",
         Tmx({}, " a=\"x> b='1'\" c='\"/>' d=\"&lt;\"" + Attributes(61)), nullptr},
        {"an unknown encoding", Tmx({}, {}, "<?xml version=\"1.0\" encoding=\"x-brindle\"?>"),
         "The file is not well-formed XML (line 1, column 42): Encoding x-brindle is "
         "unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray tmx = c.tmx;
        if (QByteArray(c.what).contains("UTF-16")) {
            QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
            tmx = toUtf16(QString::fromUtf8(tmx));
        }
        MapDocument doc;
        QString error;
        const bool read = ReadTmx(tmx, QStringLiteral("file"), std::nullopt, doc, &error);
        EXPECT_EQ(read, c.refusal == nullptr) << error.toStdString();
        if (c.refusal)
            EXPECT_EQ(error.toStdString(), c.refusal);
        else
            EXPECT_EQ(doc.name, QByteArray("Caf\xE9"));
    }
    // The file as it was reported, through brindle-cli.
    WriteAll("many.tmx", Tmx({}, Attributes(40000)));
    const CliRun run = RunCli({"from-tmx", "many.tmx", "many.map"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "TMX error: Can't read TMX map. \"many.tmx\": An element has more than "
                       "64 attributes; a TMX element has a handful.\n");
    EXPECT_FALSE(QFile::exists("many.map"));

    // Encodings the parser reads on its own stay readable: UTF-16 either way round with its
    // byte-order mark, a declared Latin-1, UTF-8 with a byte-order mark.
    const QString text = QString::fromUtf8(Tmx({}, {}, "<?xml version=\"1.0\"?>"));
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QByteArray latin1 = Tmx({}, {}, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    latin1.replace("Caf&#233;", "Caf\xE9");
    const QByteArray encoded[] = {le(text), be(text), latin1, "\xEF\xBB\xBF" + Tmx()};
    for (const QByteArray& tmx : encoded) {
        SCOPED_TRACE(tmx.left(8).toHex().toStdString());
        MapDocument doc;
        QString error;
        ASSERT_TRUE(ReadTmx(tmx, QStringLiteral("file"), std::nullopt, doc, &error))
            << error.toStdString();
        EXPECT_EQ(doc.name, QByteArray("Caf\xE9"));
        EXPECT_EQ(doc.tiles.at(2, 1), 5);
    }
}

namespace {

// An OS/2 1.x bitmap (the 12-byte header with 16-bit sizes) of 8 x `height` pixels in 24 bits,
// bottom-up as they all are, each row of tile t in TileColour(t).
QByteArray Os2Tileset(int height) {
    QByteArray bytes(26, '\0');
    const auto put = [&bytes](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, quint32(26 + 24 * height), 4);
    put(10, 26, 4);
    put(14, 12, 4);
    put(18, 8, 2);
    put(20, quint32(height), 2);
    put(22, 1, 2);
    put(24, 24, 2);
    bytes.reserve(26 + 24 * height);
    for (int row = 0; row < height; ++row) {
        const QRgb colour = TileColour((height - 1 - row) / 8);
        const char pixel[3] = {char(qBlue(colour)), char(qGreen(colour)), char(qRed(colour))};
        for (int x = 0; x < 8; ++x)
            bytes.append(pixel, 3);
    }
    return bytes;
}

} // namespace

// OS/2 1.x sizes are unsigned 16-bit numbers; the toolkit's reader took the height as signed,
// so a valid tileset of 8 x 40,000 pixels loaded as 3,192 tiles, the wrong way up.
TEST_F(HostileInputTest, TallOs2TilesetLoadsWhole) {
    for (const int height : {16, 32767, 32768, 40000, 65535}) {
        SCOPED_TRACE(height);
        WriteAll("os2.bmp", Os2Tileset(height));
        Tileset tileset;
        QString error;
        ASSERT_TRUE(LoadTileset("os2.bmp", tileset, &error)) << error.toStdString();
        EXPECT_EQ(tileset.image.size(), QSize(8, height));
        EXPECT_EQ(tileset.fullTiles(), height / 8);
        for (const int y : {0, 7, 8, height / 2, height - 1})
            EXPECT_EQ(tileset.image.pixel(3, y), TileColour(y / 8)) << "row " << y;
    }
    WriteAll("os2.bmp", Os2Tileset(40000));
    WriteAll("m.map", MapFileBytes("m", 12, 8, [](int32_t x, int32_t) { return 4990 + x; }));
    const CliRun run = RunCli({"info", "m.map", "--tileset", "os2.bmp"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("tiles in the tileset: 5000\ncells without a tile: 16\n"))
        << run.out.toStdString();
}

// libpng takes at most 1,000,000 pixels across and down: a map of more than 125,000 cells
// failed its screenshot with "Write failed". brindle-cli now says what is wrong; the editor's
// Screenshot still ends without a message or a sound, and writes nothing.
TEST_F(HostileInputTest, MapTooWideForAPngSaysSo) {
    ASSERT_TRUE(MakeTilesetImage(4).save("t.bmp", "BMP"));
    struct Case {
        const char* map;
        int32_t width, height;
        const char* reason; // null: written
    };
    const Case cases[] = {
        {"wide.map", 125001, 1,
         "The map is 125,001 cells across; a PNG screenshot holds at most 125,000 cells "
         "(1,000,000 pixels) across."},
        {"tall.map", 1, 125001,
         "The map is 125,001 cells down; a PNG screenshot holds at most 125,000 cells "
         "(1,000,000 pixels) down."},
        {"widest.map", 125000, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        WriteAll(c.map, MapFileBytes("m", c.width, c.height,
                                     [](int32_t x, int32_t y) { return (x + y) % 4; }));
        const CliRun run = RunCli({"screenshot", c.map, "shot.png", "--tileset", "t.bmp"});
        if (!c.reason) {
            EXPECT_EQ(run.code, 0) << run.err.toStdString();
            EXPECT_EQ(QImage("shot.png").size(), QSize(c.width * 8, c.height * 8));
            continue;
        }
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.toStdString(),
                  std::string("Screenshot error: Can't write screenshot. \"shot.png\": ") +
                      c.reason + "\n");
        EXPECT_FALSE(QFile::exists("shot.png"));

        // The editor's Screenshot: the same reason from the writer, and nothing shown.
        Editor editor;
        ASSERT_TRUE(LoadMapFile(c.map, editor.doc));
        editor.tileset.image = MakeTilesetImage(4);
        ASSERT_TRUE(OpenMapInView(editor));
        QString error;
        EXPECT_FALSE(WriteScreenshot("shot.png", editor.layer, &error));
        EXPECT_EQ(error.toStdString(), c.reason);
        ScriptedPrompter prompter;
        prompter.files = {QStringLiteral("shot.png")};
        SaveScreenshot(editor, prompter);
        EXPECT_TRUE(prompter.messages().isEmpty());
        EXPECT_FALSE(QFile::exists("shot.png"));
    }
}
