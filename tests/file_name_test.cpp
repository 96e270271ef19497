// File names that are not UTF-8 ("caf\xE9.map" in Latin-1), given on the command line of the
// editor and of brindle-cli: their bytes reach the system unchanged, whatever the locale.
#include "io/file_name.h"
#include "tests/process_support.h"
#include "tests/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The file functions of the tests go through Qt's own encoding, which can't name these files.
bool Exists(const QByteArray& name) {
    struct stat st {};
    return ::stat(name.constData(), &st) == 0;
}

QByteArray ReadBytes(const QByteArray& name) {
    QFile file;
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return file.readAll();
}

// The names in the working directory, as bytes, sorted.
QList<QByteArray> NamesHere() {
    QList<QByteArray> names;
    DIR* folder = opendir(".");
    while (const dirent* entry = folder ? readdir(folder) : nullptr)
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    if (folder)
        closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void WriteBytes(const QByteArray& name, const QByteArray& bytes) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

struct ByteRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

class FileNameTest : public InTempDir {
  protected:
    ByteRun RunCli(const QList<QByteArray>& args, const char* lang) {
        const QByteArray out = QFile::encodeName(logs.filePath("out"));
        const QByteArray err = QFile::encodeName(logs.filePath("err"));
        const pid_t child = StartProgram(BRINDLE_CLI, args, lang, out, err);
        int status = 0;
        waitpid(child, &status, 0);
        return ByteRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out),
                       ReadBytes(err)};
    }
    QTemporaryDir logs;
};

// A map of 12 x 8 cells of tile 2 named `name`.
QByteArray SmallMap(const QByteArray& name) {
    return MapFileBytes(name, 12, 8, [](int32_t, int32_t) { return 2; });
}

const char* const kLocales[] = {"C.UTF-8", "C"};

} // namespace

// Any bytes come back from the text as they went in; valid UTF-8 reads as Qt reads it.
TEST(FileNameCodec, EveryNameRoundTrips) {
    const QByteArray names[] = {
        "plain.map",
        "caf\xC3\xA9.map",          // UTF-8
        "\xF0\x9F\x97\xBA.map",     // a character beyond the 16-bit plane
        "caf\xE9.map",              // Latin-1
        "\xC0\xAF.map",             // an overlong slash
        "\xED\xB3\xA9.map",         // a surrogate written as UTF-8
        "\xE2\x82.map",             // a sequence cut short
        "\x80\xBF\xFE\xFF",         // bytes that never start a character
        "\xF4\x90\x80\x80",         // beyond U+10FFFF
        "mixed \xC3\xA9 and \xE9/", // both kinds in one name
    };
    for (const QByteArray& bytes : names) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString text = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(text), bytes);
        const QString qt = QString::fromUtf8(bytes);
        if (!qt.contains(QChar::ReplacementCharacter)) {
            EXPECT_EQ(text, qt);
            EXPECT_EQ(EncodeFileName(text), qt.toUtf8());
        } else {
            EXPECT_NE(EncodeFileName(qt), bytes) << "Qt's own decoding loses them";
        }
    }
    EXPECT_EQ(DecodeFileName("caf\xE9"), QStringLiteral("caf") + QChar(0xDCE9));
    EXPECT_EQ(FileNameBytesAsLatin1(DecodeFileName("caf\xE9")), QStringLiteral("caf\u00E9"));
}

// brindle-cli reads, writes and names such files by their bytes under a UTF-8 locale and
// under the plain C locale alike.
TEST_F(FileNameTest, CliKeepsTheBytesOfEveryName) {
    ASSERT_TRUE(logs.isValid());
    ASSERT_TRUE(MakeTilesetImage(4).save("tiles.bmp", "BMP"));
    ASSERT_EQ(symlink("tiles.bmp", "t\xE9.bmp"), 0);
    WriteBytes("caf\xE9.map", SmallMap("Caf\xE9"));
    for (const char* lang : kLocales) {
        SCOPED_TRACE(lang);
        ByteRun run = RunCli({"info", "caf\xE9.map"}, lang);
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_TRUE(run.out.startsWith("name: Caf\xC3\xA9\n")) << run.out.constData();

        run = RunCli({"export", "caf\xE9.map", "caf\xE9.z80"}, lang);
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_TRUE(ReadBytes("caf\xE9.z80").startsWith("map_caf\xE9:\r\n"));

        run = RunCli({"screenshot", "caf\xE9.map", "caf\xE9.png", "--tileset", "t\xE9.bmp"}, lang);
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_TRUE(ReadBytes("caf\xE9.png").startsWith("\x89PNG"));

        // A TMX map without a name property takes its file's name, a byte as its Latin-1.
        run = RunCli({"to-tmx", "caf\xE9.map", "caf\xE9.tmx", "--tileset", "tiles.bmp"}, lang);
        EXPECT_EQ(run.code, 0) << run.err.constData();
        QByteArray tmx = ReadBytes("caf\xE9.tmx");
        const qsizetype property = tmx.indexOf("<properties>");
        tmx.remove(property, tmx.indexOf("</properties>") + 13 - property);
        WriteBytes("\xE9t\xE9.tmx", tmx);
        run = RunCli({"from-tmx", "\xE9t\xE9.tmx", "\xE9t\xE9.map"}, lang);
        EXPECT_EQ(run.code, 0) << run.err.constData();
        EXPECT_TRUE(ReadBytes("\xE9t\xE9.map").startsWith("\xE9t\xE9\r\n"));

        // A failure names the file as it was given.
        run = RunCli({"info", "n\xE9.map"}, lang);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, "ReadFile() error: Can't load map. \"n\xE9.map\": No such file or "
                           "directory\n");
        // A TMX map can't refer to a tileset by a name that is not UTF-8.
        run = RunCli({"to-tmx", "caf\xE9.map", "x.tmx", "--tileset", "t\xE9.bmp"}, lang);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains("not UTF-8")) << run.err.constData();
        EXPECT_FALSE(Exists("x.tmx"));
        for (const char* made : {"caf\xE9.z80", "caf\xE9.png", "caf\xE9.tmx", "\xE9t\xE9.map"})
            ASSERT_EQ(::unlink(made), 0) << made;
    }
    // Nothing was made under another name (U+FFFD's bytes in place of \xE9, say).
    EXPECT_EQ(NamesHere(),
              QList<QByteArray>({"caf\xE9.map", "tiles.bmp", "t\xE9.bmp", "\xE9t\xE9.tmx"}));
}

// The editor opens the map named by its first argument by the name's bytes: the system sees
// "caf\xE9.map" itself opened (watched through inotify), under either locale.
TEST_F(FileNameTest, EditorOpensTheMapByItsBytes) {
    ASSERT_TRUE(QDir().mkdir("tiles"));
    ASSERT_TRUE(MakeTilesetImage(4).save("tiles/tiles.bmp", "BMP"));
    WriteBytes("caf\xE9.map", SmallMap("Caf\xE9"));
    for (const char* lang : kLocales) {
        SCOPED_TRACE(lang);
        FileOpenWatch watch(".");
        ASSERT_TRUE(watch.watching());
        const pid_t editor = StartProgram(BRINDLE_EXE, {"caf\xE9.map"}, lang);
        const bool opened = watch.waitForOpen("caf\xE9.map", 20);
        KillProgram(editor);
        EXPECT_TRUE(opened) << "the editor never opened caf\\xE9.map";
    }
}
