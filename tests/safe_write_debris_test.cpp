// A write killed part way leaves nothing behind: the temporary file has no name until it is
// whole, and where it must have one (a file system without unnamed files), the next write in
// the folder removes it once its writer is gone, and only then.
#include "io/safe_file.h"
#include "tests/test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
    return WriteFileSafely(path, [&bytes](QIODevice& d) { return d.write(bytes) == bytes.size(); });
}

QStringList Temporaries(const QString& folder) {
    return FilesIn(folder).filter(QRegularExpression(QStringLiteral("^\\.brindle-")));
}

// Where the writer in the child process stops and waits to be killed.
enum class KillPoint { BeforeAnyByte, HalfWritten, AllWritten };

// A child process that writes `target` through the safe write (the named temporary file when
// `named`), stops at `point` and tells the parent so; killed with SIGKILL by the destructor.
class KilledWriter {
  public:
    KilledWriter(const QString& target, bool named, KillPoint point) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(pipeFds[0]);
            ForceNamedTemporaryFiles(named);
            const QByteArray content(1 << 20, 'k');
            WriteFileSafely(target, [&](QIODevice& d) {
                if (point != KillPoint::BeforeAnyByte)
                    d.write(content.left(point == KillPoint::HalfWritten ? content.size() / 2
                                                                         : content.size()));
                static_cast<QFileDevice&>(d).flush(); // on the file, not in a buffer
                const char ready = 'r';
                (void)!::write(pipeFds[1], &ready, 1);
                for (;;)
                    ::pause();
                return true;
            });
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char ready = 0;
        stopped_ = child_ > 0 && ::read(pipeFds[0], &ready, 1) == 1;
        ::close(pipeFds[0]);
    }
    ~KilledWriter() { kill(); }
    bool stopped() const { return stopped_; }
    void kill() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

  private:
    pid_t child_ = -1;
    bool stopped_ = false;
};

class SafeWriteDebrisTest : public InTempDir {
  protected:
    void TearDown() override {
        ForceNamedTemporaryFiles(false);
        InTempDir::TearDown();
    }
};

} // namespace

// While the file is written it has no name where the file system has unnamed files; the named
// one, used only without them, keeps the rules of the replacement: permission bits, the old
// file intact until the rename.
TEST_F(SafeWriteDebrisTest, TheTemporaryFileIsUnnamedUnlessTheFileSystemHasNone) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        ForceNamedTemporaryFiles(named);
        WriteAll("a.map", "old");
        ASSERT_EQ(::chmod("a.map", 0640), 0);
        QStringList during;
        QByteArray oldDuring;
        ASSERT_TRUE(WriteFileSafely("a.map", [&](QIODevice& d) {
            during = Temporaries(".");
            oldDuring = ReadAll("a.map");
            return d.write("new") == 3;
        }));
        EXPECT_EQ(during.size(), named ? 1 : 0);
        EXPECT_EQ(oldDuring, QByteArray("old"));
        EXPECT_EQ(ReadAll("a.map"), QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat("a.map", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // A new file, and a writer that gives up.
        ASSERT_TRUE(Write("b.map", "made"));
        EXPECT_EQ(ReadAll("b.map"), QByteArray("made"));
        EXPECT_FALSE(WriteFileSafely("a.map", [](QIODevice& d) { return d.write("x") < 0; }));
        EXPECT_EQ(ReadAll("a.map"), QByteArray("new"));
        EXPECT_EQ(FilesIn("."), QStringList({"a.map", "b.map"}));
        QFile::remove("a.map");
        QFile::remove("b.map");
    }
}

// Without the privilege to link a file by its descriptor (as any user but root), the unnamed
// file is linked through /proc: still nothing named while it is written.
TEST_F(SafeWriteDebrisTest, AnyUserWritesThroughTheUnnamedFile) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkdir("shared"));
    ASSERT_EQ(::chmod("shared", 0777), 0);
    WriteAll("shared/a.map", "old");
    ASSERT_EQ(::chmod("shared/a.map", 0666), 0);
    const int result = WithoutPrivileges([] {
        int named = -1;
        const bool written = WriteFileSafely("shared/a.map", [&](QIODevice& d) {
            named = int(Temporaries("shared").size());
            return d.write("new") == 3;
        });
        return !written ? 1 : named != 0 ? 2 : 0;
    });
    EXPECT_EQ(result, 0) << "1: not written, 2: a named temporary file";
    EXPECT_EQ(ReadAll("shared/a.map"), QByteArray("new"));
    EXPECT_EQ(FilesIn("shared"), QStringList{"a.map"});
}

// A writer killed before any byte, half way and with every byte written: the target keeps its
// old content. The unnamed file leaves nothing; a named one stays while its writer lives (a
// write beside it leaves it alone) and the next write removes it once the writer is gone.
TEST_F(SafeWriteDebrisTest, AKilledWriteLeavesNothingBehind) {
    ASSERT_TRUE(QDir().mkdir("map"));
    for (const bool named : {false, true}) {
        for (const KillPoint point :
             {KillPoint::BeforeAnyByte, KillPoint::HalfWritten, KillPoint::AllWritten}) {
            SCOPED_TRACE(testing::Message() << (named ? "named " : "unnamed ") << int(point));
            WriteAll("map/a.map", "old");
            KilledWriter writer("map/a.map", named, point);
            ASSERT_TRUE(writer.stopped());
            EXPECT_EQ(Temporaries("map").size(), named ? 1 : 0) << "while the writer lives";
            ASSERT_TRUE(Write("map/other.map", "beside"));
            EXPECT_EQ(Temporaries("map").size(), named ? 1 : 0) << "a live writer's file stays";
            writer.kill();
            EXPECT_EQ(ReadAll("map/a.map"), QByteArray("old"));
            EXPECT_EQ(Temporaries("map").size(), named ? 1 : 0) << "as the kill left it";
            ASSERT_TRUE(Write("map/a.map", "new"));
            EXPECT_EQ(ReadAll("map/a.map"), QByteArray("new"));
            EXPECT_EQ(FilesIn("map"), QStringList({"a.map", "other.map"}));
        }
    }
}

// Only what a writer of this user left is removed: a file of the temporary name's exact form,
// regular, this user's, whose lock nobody holds. Names of another form, links, folders, FIFOs,
// another user's file and a locked one stay, and so does the target itself.
TEST_F(SafeWriteDebrisTest, OnlyOurOwnStaleTemporaryFilesAreRemoved) {
    ASSERT_TRUE(QDir().mkdir("d"));
    const QStringList kept = {".brindle-ABCDEFG", ".brindle-ABCDEFGHI", ".brindle-ABCD_FGH",
                              ".brindle-abcdefgh.map", "brindle-ABCDEFGH"};
    for (const QString& name : kept)
        WriteAll("d/" + name, "someone's");
    WriteAll("d/.brindle-Stale001", "left by a killed writer");
    WriteAll("d/real.map", "real");
    ASSERT_EQ(::symlink("real.map", "d/.brindle-LinkLink"), 0);
    ASSERT_TRUE(QDir().mkdir("d/.brindle-FolderAb"));
    ASSERT_EQ(::mkfifo("d/.brindle-FifoFifo", 0600), 0);
    WriteAll("d/.brindle-Locked01", "a writer at work");
    const int locked = ::open("d/.brindle-Locked01", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        WriteAll("d/.brindle-Nobody01", "another user's");
        ASSERT_EQ(::chown("d/.brindle-Nobody01", 65534, 65534), 0);
    }
    // The target itself may have the form.
    WriteAll("d/.brindle-Target01", "old");

    ASSERT_TRUE(Write("d/.brindle-Target01", "new"));
    EXPECT_EQ(ReadAll("d/.brindle-Target01"), QByteArray("new"));
    QStringList expected = kept;
    expected << ".brindle-FifoFifo"
             << ".brindle-FolderAb"
             << ".brindle-LinkLink"
             << ".brindle-Locked01"
             << ".brindle-Target01"
             << "real.map";
    if (root)
        expected << ".brindle-Nobody01";
    expected.sort();
    QStringList all = QDir("d").entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    all.sort();
    EXPECT_EQ(all, expected) << "only .brindle-Stale001 is gone";
    EXPECT_EQ(ReadAll("d/real.map"), QByteArray("real"));

    // Once its writer lets go, the locked one goes with the next write.
    ::close(locked);
    ASSERT_TRUE(Write("d/real.map", "again"));
    EXPECT_FALSE(QFile::exists("d/.brindle-Locked01"));
}
