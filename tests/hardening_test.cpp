// Hostile inputs and awkward file systems: bitmaps that claim more than they hold, special
// files where a map or a tileset is expected, and saves over files with unusual modes.
#include "io/regular_file.h"
#include "io/safe_file.h"
#include "map/map_file.h"
#include "project/project_database.h"
#include "shell/file_commands.h"
#include "tests/shell_fixture.h"
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QProcess>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void Put16(QByteArray& b, qint64 at, quint32 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void Put32(QByteArray& b, qint64 at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A bitmap with a 40-byte header, `colours` palette entries and the given pixel bytes.
QByteArray Bmp(qint32 width, qint32 height, int bitCount, quint32 compression, int colours,
               const QByteArray& pixels) {
    QByteArray b(54 + 4 * colours, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, quint32(b.size() + pixels.size()));
    Put32(b, 10, quint32(b.size()));
    Put32(b, 14, 40);
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(height));
    Put16(b, 26, 1);
    Put16(b, 28, quint32(bitCount));
    Put32(b, 30, compression);
    Put32(b, 46, quint32(colours));
    for (int i = 0; i < colours; ++i)
        Put32(b, 54 + 4 * i, quint32(i * 0x010101));
    return b + pixels;
}

// An RLE8 bitmap whose stream is only its end-of-bitmap mark: a few hundred bytes for any
// number of pixels, all of them colour 0.
QByteArray RleBomb(qint32 width, qint32 height) {
    return Bmp(width, height, 8, 1, 256, QByteArray("\x00\x01", 2));
}

// The 76-byte 32-bit bitmap that made stride x rows overflow: the largest sizes a header
// can hold and a few bytes of pixels.
QByteArray Overflowing32() {
    QByteArray b = Bmp(0x7fffffff, qint32(0x80000001), 32, 0, 0, QByteArray(22, '\x7f'));
    return b;
}

// Runs `args` of brindle-cli. `limitBytes` > 0 sets the child's file-size limit (with the
// default SIGXFSZ action, as a shell's ulimit -f would). Gives the exit status as waitpid
// tells it.
struct CliRun {
    bool exited = false;
    int code = -1;
    QByteArray errors;
    long peakKb = 0; // RunCliMeasured only, in kilobytes
};
CliRun RunCli(const QStringList& args, rlim_t limitBytes = 0) {
    CliRun run;
    QProcess process;
    process.setChildProcessModifier([limitBytes] {
        std::signal(SIGXFSZ, SIG_DFL);
        if (limitBytes > 0) {
            rlimit limit{limitBytes, limitBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    process.start(QStringLiteral(BRINDLE_CLI), args);
    EXPECT_TRUE(process.waitForFinished(30000)) << "brindle-cli did not finish";
    run.exited = process.exitStatus() == QProcess::NormalExit;
    run.code = process.exitCode();
    run.errors = process.readAllStandardError();
    return run;
}

// Runs `args` of brindle-cli under time(1), for its peak resident size: time forks it from a
// small process, while a child forked from this test process counts this process's pages,
// which were resident at the fork, as its own.
CliRun RunCliMeasured(const QStringList& args) {
    CliRun run;
    const QString report = QStringLiteral("cli-peak.txt");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"),
                  QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                              report, QStringLiteral(BRINDLE_CLI)} +
                      args);
    EXPECT_TRUE(process.waitForFinished(30000)) << "brindle-cli did not finish (time(1) missing?)";
    run.exited = process.exitStatus() == QProcess::NormalExit;
    run.code = process.exitCode();
    run.errors = process.readAllStandardError();
    // The last line is the figure; a line before it tells a non-zero exit status.
    const QList<QByteArray> lines = ReadAll(report).trimmed().split('\n');
    run.peakKb = lines.last().toLong();
    EXPECT_GT(run.peakKb, 0) << "time(1) gave no peak: " << ReadAll(report).toStdString();
    QFile::remove(report);
    return run;
}

class HardeningTest : public InTempDir {
  protected:
    // A 12 x 8 map of tile 1.
    void WriteMap(const QString& name) {
        WriteAll(name, MapFileBytes("Hard", 12, 8, [](int32_t, int32_t) { return 1; }));
    }
    bool Save(const QString& name, const QByteArray& content) {
        return WriteFileSafely(name,
                               [&](QIODevice& d) { return d.write(content) == content.size(); });
    }
    static mode_t Mode(const QString& name) {
        struct stat st {};
        return stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

} // namespace

// Headers whose sizes overflowed the loader's arithmetic or claim more pixels than allowed;
// none may be decoded, and the sanitizer build checks that computing the refusal is defined.
TEST_F(HardeningTest, TilesetHeadersBeyondTheBoundAreRefused) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"32-bit, largest sizes", Overflowing32()},
        {"24-bit, largest sizes", Bmp(0x7fffffff, 0x7fffffff, 24, 0, 0, QByteArray(64, 'x'))},
        {"RLE8 of 8 x 4,000,000", RleBomb(8, 4000000)},
        {"RLE8 top-down of 8 x 4,000,000", RleBomb(8, -4000000)},
        {"RLE8 one row past 65,536 tiles", RleBomb(8, 65536 * 8 + 1)},
        {"RLE8 wider than 2,048", RleBomb(2049, 8)},
        {"RLE8 of more pixels than 65,536 tiles", RleBomb(2048, 2056)},
        {"RLE4 of 8 x 33,000,000", Bmp(8, 33000000, 4, 2, 16, QByteArray("\x00\x01", 2))},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size() < 2000, true) << c.what;
        WriteAll("t.bmp", c.bytes);
        Tileset tileset;
        tileset.image = MakeTilesetImage(1);
        EXPECT_FALSE(LoadTileset("t.bmp", tileset)) << c.what;
        EXPECT_EQ(tileset.image.size(), QSize(8, 8)) << c.what << ": left unchanged";
    }
    EXPECT_EQ(Overflowing32().size(), 76);
}

TEST_F(HardeningTest, TilesetsUpToTheBoundLoad) {
    // 65,536 tiles in a column, and a square of the same number of pixels.
    const QSize sizes[] = {{8, int(kMaxTilesetHeight)}, {2048, 2048}};
    for (const QSize size : sizes) {
        WriteAll("t.bmp", RleBomb(size.width(), size.height()));
        Tileset tileset;
        ASSERT_TRUE(LoadTileset("t.bmp", tileset)) << size.width() << "x" << size.height();
        EXPECT_EQ(tileset.image.size(), size);
    }
    EXPECT_EQ(kMaxTilesetPixels, qint64(8) * 65536 * 8);
}

// A rows x stride product that the file cannot hold is refused without reading on.
TEST_F(HardeningTest, UncompressedRowsMustFitTheFile) {
    QByteArray pixels(8 * 3 * 15, '\x40'); // 15 of 16 rows of 24-bit pixels
    WriteAll("short.bmp", Bmp(8, 16, 24, 0, 0, pixels));
    Tileset tileset;
    EXPECT_FALSE(LoadTileset("short.bmp", tileset));
    WriteAll("whole.bmp", Bmp(8, 16, 24, 0, 0, pixels + QByteArray(24, '\x40')));
    ASSERT_TRUE(LoadTileset("whole.bmp", tileset));
    EXPECT_EQ(tileset.image.size(), QSize(8, 16));
    EXPECT_EQ(tileset.image.pixel(0, 0), qRgb(0x40, 0x40, 0x40));
}

// The bomb, as a tileset of brindle-cli: refused before its pixels are made, so the process
// stays far below the 128 MB that 8 x 4,000,000 pixels would take.
TEST_F(HardeningTest, BombTilesetStaysSmallInMemory) {
    WriteMap("m.map");
    WriteAll("bomb.bmp", RleBomb(8, 4000000));
    const CliRun run = RunCliMeasured({"screenshot", "m.map", "m.png", "--tileset", "bomb.bmp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errors, "LoadImage() error: Can't locate \"bomb.bmp\": Not a bitmap, or larger "
                          "than a tileset may be\n");
    EXPECT_LT(run.peakKb, 100 * 1024) << "peak resident size in kB";
    EXPECT_FALSE(QFile::exists("m.png"));
}

// A 3 GB sparse file that starts with a small valid bitmap: only the bytes its header names
// are read (reading it whole took gigabytes).
TEST_F(HardeningTest, HugeTilesetFileIsReadOnlyAsFarAsItsHeaderSays) {
    QImage tiles = MakeTilesetImage(2);
    ASSERT_TRUE(tiles.save("t.bmp", "BMP"));
    ASSERT_EQ(truncate("t.bmp", off_t(3) << 30), 0);
    WriteMap("m.map");
    const CliRun run = RunCliMeasured({"screenshot", "m.map", "m.png", "--tileset", "t.bmp"});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    EXPECT_LT(run.peakKb, 200 * 1024) << "peak resident size in kB";
    EXPECT_EQ(QImage("m.png").pixel(3, 3), TileColour(1));
}

// Special files in place of a tileset or a map: refused at once, without waiting for a
// writer or reading endlessly.
TEST_F(HardeningTest, SpecialFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_TRUE(QDir().mkdir("folder"));
    ASSERT_TRUE(QFile::link("/dev/zero", "zero"));
    const char* names[] = {"pipe", "folder", "zero", "/dev/zero", "/dev/null"};
    for (const char* name : names) {
        Tileset tileset;
        EXPECT_FALSE(LoadTileset(name, tileset)) << name;
        QFile file(name);
        EXPECT_FALSE(OpenRegularFile(file)) << name;
        EXPECT_FALSE(file.isOpen()) << name;

        ScriptedPrompter prompter;
        Editor editor;
        LoadMap(editor, prompter, name);
        EXPECT_EQ(prompter.messages(), QStringList{"ReadFile() error: Can't load map."}) << name;
        EXPECT_EQ(editor.docState, DocumentState::NoMap) << name;

        const CliRun run = RunCli({"info", name});
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_TRUE(
            run.errors.startsWith("ReadFile() error: Can't load map. \"" + QByteArray(name)))
            << name << ": " << run.errors.toStdString();
        EXPECT_EQ(RunCli({"screenshot", "m.map", "m.png", "--tileset", name}).code, 1) << name;
    }
    // A link to a regular file is that file.
    WriteMap("m.map");
    ASSERT_TRUE(QFile::link("m.map", "link.map"));
    QFile file("link.map");
    ASSERT_TRUE(OpenRegularFile(file));
    EXPECT_EQ(file.readLine(), QByteArray("Hard\r\n"));
}

// A FIFO or a device under the name of a file to write is left as it is: the write is refused
// instead of putting a regular file in its place.
TEST_F(HardeningTest, SpecialFilesAreNotReplacedByAWrite) {
    WriteMap("m.map");
    ASSERT_EQ(mkfifo("pipe.map", 0600), 0);
    // A copy of /dev/null's node where the system lets this process make one (root).
    const bool device = mknod("null.map", S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct {
        const char* name;
        mode_t type;
    } const cases[] = {{"pipe.map", S_IFIFO}, {"null.map", S_IFCHR}};
    for (const auto& c : cases) {
        if (c.type == S_IFCHR && !device)
            continue;
        QString error;
        EXPECT_FALSE(WriteFileSafely(
            c.name, [](QIODevice& d) { return d.write("new") == 3; }, &error))
            << c.name;
        EXPECT_EQ(error, QStringLiteral("Not a regular file")) << c.name;
        struct stat st {};
        ASSERT_EQ(lstat(c.name, &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
        const CliRun run = RunCli({"export", "m.map", c.name});
        EXPECT_EQ(run.code, 1) << c.name;
        ASSERT_EQ(lstat(c.name, &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    }
    EXPECT_EQ(FilesIn(dir.path()).size(), device ? 3 : 2);
}

class HardeningShellTest : public ShellTest {};

TEST_F(HardeningShellTest, FifoNamedOnTheCommandLineIsRefused) {
    ASSERT_EQ(mkfifo("pipe.map", 0600), 0);
    shell->OpenCommandLineMap({QStringLiteral("pipe.map")});
    EXPECT_EQ(prompter.messages(), QStringList({"ReadFile() error: Can't load map."}));
    EXPECT_EQ(editor->docState, DocumentState::NoMap);
    EXPECT_FALSE(shell->workspace()->isBuilt());
}

// The replacing write keeps the permission bits, and as root the owner and group too.
TEST_F(HardeningTest, ReplacedFileKeepsItsModeAndOwner) {
    const mode_t modes[] = {0600, 0640, 0664, 0606, 0200, 0666};
    for (const mode_t mode : modes) {
        WriteAll("kept.map", "old");
        ASSERT_EQ(chmod("kept.map", mode), 0);
        ASSERT_TRUE(Save("kept.map", "new")) << std::oct << mode;
        EXPECT_EQ(Mode("kept.map"), mode) << std::oct << mode;
        ASSERT_EQ(chmod("kept.map", 0600), 0);
        EXPECT_EQ(ReadAll("kept.map"), QByteArray("new"));
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    WriteAll("theirs.map", "old");
    ASSERT_EQ(chown("theirs.map", 1234, 5678), 0);
    ASSERT_EQ(chmod("theirs.map", 0640), 0);
    ASSERT_TRUE(Save("theirs.map", "new"));
    struct stat st {};
    ASSERT_EQ(stat("theirs.map", &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll("theirs.map"), QByteArray("new"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"kept.map", "theirs.map"}));
}

// No write bit at all is read-only for everybody, root included (0444 used to be replaced
// by a 0644 file).
TEST_F(HardeningTest, FileWithoutWriteBitsIsNotReplaced) {
    const mode_t modes[] = {0444, 0400, 0555, 0000};
    for (const mode_t mode : modes) {
        WriteAll("ro.map", "locked");
        ASSERT_EQ(chmod("ro.map", mode), 0);
        EXPECT_FALSE(Save("ro.map", "new")) << std::oct << mode;
        EXPECT_EQ(Mode("ro.map"), mode);
        ASSERT_EQ(chmod("ro.map", 0600), 0);
        EXPECT_EQ(ReadAll("ro.map"), QByteArray("locked"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList{"ro.map"});
    }
}

// A project database that exists but can't be read is not a missing one: it is neither
// emptied nor replaced by the default lines.
TEST_F(HardeningTest, UnreadableDatabaseIsLeftAsItIs) {
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QByteArray old = "[Project]\r\nNew game X = 3\r\n[Attacks]\r\nAttacks number = 0\r\n";
    WriteAll("data.ini", old);
    ASSERT_EQ(chmod("data.ini", 0222), 0);
    const int result = WithoutPrivileges([] {
        ProjectSettings settings;
        AttackTable attacks;
        QString error;
        if (LoadProjectDatabase(settings, attacks, QString(), &error))
            return 1;
        return error == QStringLiteral("Permission denied") ? 0 : 2;
    });
    ASSERT_EQ(chmod("data.ini", 0644), 0);
    EXPECT_EQ(result, 0) << "1: reported as read, 2: another reason";
    EXPECT_EQ(ReadAll("data.ini"), old);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"data.ini"});
}

// A writable file in a folder where no temporary file can be made is rewritten in place;
// a writer that gives up still leaves it as it was, and a new file can't be made there.
TEST_F(HardeningTest, WritableFileInReadOnlyFolderIsWrittenInPlace) {
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir("ro"));
    WriteAll("ro/a.map", "old content");
    ASSERT_EQ(chmod("ro/a.map", 0666), 0);
    ASSERT_EQ(chmod("ro", 0555), 0);
    const int result = WithoutPrivileges([] {
        int failures = 0;
        if (WriteFileSafely("ro/a.map", [](QIODevice& d) { return d.write("abandoned") < 0; }) ||
            ReadAll("ro/a.map") != "old content")
            failures |= 1;
        if (!WriteFileSafely("ro/a.map", [](QIODevice& d) { return d.write("new") == 3; }))
            failures |= 2;
        if (WriteFileSafely("ro/b.map", [](QIODevice& d) { return d.write("new") == 3; }))
            failures |= 4;
        return failures;
    });
    ASSERT_EQ(chmod("ro", 0755), 0);
    EXPECT_EQ(result, 0) << "1: gave-up write changed the file, 2: in-place write failed, "
                            "4: a new file was made in the read-only folder";
    EXPECT_EQ(ReadAll("ro/a.map"), QByteArray("new"));
    EXPECT_EQ(Mode("ro/a.map"), 0666u);
    EXPECT_EQ(FilesIn("ro"), QStringList{"a.map"});
}

// ulimit -f: the write fails with EFBIG and is reported; brindle-cli is not killed.
TEST_F(HardeningTest, FileSizeLimitIsReportedAsAFailedWrite) {
    WriteAll("big.map", MapFileBytes("Big", 200, 200, [](int32_t x, int32_t) { return x; }));
    ASSERT_TRUE(MakeTilesetImage(200).save("t.bmp", "BMP"));
    const CliRun exported = RunCli({"export", "big.map", "big.z80"}, 4096);
    EXPECT_TRUE(exported.exited) << "killed by a signal";
    EXPECT_EQ(exported.code, 1);
    EXPECT_EQ(exported.errors, "OpenFile() error: Can't export map. \"big.z80\": File too large\n");
    EXPECT_FALSE(QFile::exists("big.z80"));

    const CliRun shot = RunCli({"screenshot", "big.map", "big.png", "--tileset", "t.bmp"}, 4096);
    EXPECT_TRUE(shot.exited) << "killed by a signal";
    EXPECT_EQ(shot.code, 1);
    EXPECT_TRUE(shot.errors.contains("\"big.png\": File too large")) << shot.errors.toStdString();
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"big.map", "t.bmp"}));
}
