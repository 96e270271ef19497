// Where a user used to lose work: a write on a full file system, a file name near the
// system's limit, a key that answered a question.
#include "io/safe_file.h"
#include "map/map_file.h"
#include "project/project_database.h"
#include "project/project_parameters_dialog.h"
#include "shell/qt_prompter.h"
#include "shell/shell_texts.h"
#include "tests/cli_run.h"
#include "tests/shell_fixture.h"
#include "tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Write(const QString& path, const QByteArray& bytes, QString* error = nullptr) {
    return WriteFileSafely(
        path, [&bytes](QIODevice& d) { return d.write(bytes) == bytes.size(); }, error);
}

// A small tmpfs mounted over a folder for one test, unmounted when it goes away.
class SmallFileSystem {
  public:
    SmallFileSystem(const QString& folder, const QByteArray& options) : folder_(folder) {
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) == 0)
            mounted_ = true;
        else
            why_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const {
        return "can't mount a tmpfs here (" + why_.toStdString() + "; it takes root)";
    }

  private:
    QString folder_;
    bool mounted_ = false;
    QString why_;
};

// Makes empty files in `folder` until the file system has no inode left.
void UseUpInodes(const QString& folder) {
    for (int i = 0; i < 10000; ++i) {
        const QByteArray name = QFile::encodeName(folder + QStringLiteral("/inode%1").arg(i));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC);
            return;
        }
        ::close(fd);
    }
    FAIL() << "the file system never ran out of inodes";
}

// Fills the file system's free blocks with one file.
void UseUpBlocks(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    ssize_t written = 0;
    while ((written = ::write(fd, block.constData(), size_t(block.size()))) > 0) {
    }
    const int error = errno;
    ::close(fd);
    ASSERT_EQ(error, ENOSPC);
}

// A map file of 3,000 bytes: the name line and 747 cells.
QByteArray OldMap() {
    QByteArray bytes = MapFileBytes("Old", 747, 1, [](int32_t x, int32_t) { return x; });
    return bytes.left(3000);
}

class SafeWriteTest : public InTempDir {};

// The toolkit's own message boxes for the questions; file dialogs from a script.
class RealQuestions : public Prompter {
  public:
    void setOwnerWindow(QWidget* window) override { boxes.setOwnerWindow(window); }
    Answer message(const QString& title, const QString& text, Buttons buttons) override {
        const Answer answer = boxes.message(title, text, buttons);
        answered.push_back({text, answer});
        return answer;
    }
    QString openFile(const QString& title, const QString& folder,
                     const FileFilter& filter) override {
        return files.openFile(title, folder, filter);
    }
    QString saveFile(const QString& title, const QString& folder,
                     const FileFilter& filter) override {
        return files.saveFile(title, folder, filter);
    }
    QtPrompter boxes;
    ScriptedPrompter files;
    std::vector<std::pair<QString, Answer>> answered;
};

// What a user does to a question that is on the screen: presses Escape, then clicks the box's
// close button; and what the box still shows afterwards.
struct Attempt {
    QString text;
    bool shownAfterEscape = false;
    bool shownAfterClose = false;
};

// When the next box shows: Escape, the window's close button, then (if the box is still there)
// a click on the button labelled `finally`.
void EscapeCloseThenClick(Attempt& attempt, const QString& finally) {
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &attempt, finally] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        attempt.text = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        QCoreApplication::processEvents();
        attempt.shownAfterEscape = box->isVisible();
        if (box->isVisible() && box->windowHandle())
            box->windowHandle()->close(); // as the window manager's close button does
        QCoreApplication::processEvents();
        attempt.shownAfterClose = box->isVisible();
        if (!box->isVisible())
            return;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == finally) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << finally.toStdString();
        box->buttons().constLast()->click();
    });
    poll->start();
}

// The shell with the toolkit's own question boxes.
class QuestionKeysTest : public ShellTest {
  protected:
    Prompter& Prompts() override { return questions; }
    // A new map that was never saved, in place of whatever was open.
    void UnsavedMap() {
        if (shell->editor().docState != DocumentState::NoMap)
            shell->CloseWorkspace();
        dialogs.replies.push_back(MapDialogValues{"work", 12, 8});
        shell->HandleCommand(CommandId::New);
        ASSERT_EQ(shell->editor().docState, DocumentState::Unsaved);
    }
    RealQuestions questions;
};

} // namespace

// No temporary file can be made on a file system without a free inode, nor filled on one
// without a free block: the write fails with the system's reason and the old file keeps every
// byte (it used to be rewritten in place, emptied, and left as 4,096 bytes of something else).
TEST_F(SafeWriteTest, FailedWriteLeavesTheOldFile) {
    struct Case {
        const char* what;
        const char* options;
        void (*useUp)(const QString&);
    };
    const Case cases[] = {
        {"no free inode", "size=1m,nr_inodes=16", UseUpInodes},
        {"no free block", "size=64k,nr_inodes=64", UseUpBlocks},
    };
    WriteAll("new.map", MapFileBytes("New", 200, 200, [](int32_t x, int32_t y) { return x ^ y; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString fs = path(QString::fromLatin1(c.what).replace(' ', '_'));
        SmallFileSystem mount(fs, c.options);
        if (!mount.mounted())
            GTEST_SKIP() << mount.why();
        const QString target = fs + QStringLiteral("/a.map");
        WriteAll(target, OldMap());
        c.useUp(fs);
        const QStringList before = FilesIn(fs);

        QString error;
        EXPECT_FALSE(Write(target, QByteArray(100000, 'n'), &error));
        EXPECT_EQ(error, QStringLiteral("No space left on device"));
        EXPECT_EQ(ReadAll(target), OldMap());

        // The same through brindle-cli, over a map and an export.
        const CliRun exported = RunCli({"export", "new.map", target});
        EXPECT_EQ(exported.code, 1);
        EXPECT_EQ(exported.err, "OpenFile() error: Can't export map. \"" + target.toUtf8() +
                                    "\": No space left on device\n");
        EXPECT_EQ(ReadAll(target), OldMap());
        EXPECT_EQ(FilesIn(fs), before) << "no temporary file is left";
    }
}

// Names of 249 to 255 bytes, the longest the system allows, are replaced as often as they are
// written: the temporary name no longer grows from the target's ("<name>.XXXXXX" passed the
// limit, and the second write failed with "Unknown error").
TEST_F(SafeWriteTest, LongestNamesAreReplacedTwice) {
    for (int length = 249; length <= 255; ++length) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".map");
        QString error;
        ASSERT_TRUE(Write(name, "first", &error)) << error.toStdString();
        ASSERT_TRUE(Write(name, "second", &error)) << error.toStdString();
        EXPECT_EQ(ReadAll(name), QByteArray("second"));
        EXPECT_EQ(FilesIn(dir.path()), QStringList{name});
        QFile::remove(name);
    }
    // The Export command's own path, map/<name>.z80, through the real executable: a name of
    // 251 bytes gives the longest file name, exported twice.
    ASSERT_TRUE(QDir().mkdir("map"));
    const QByteArray mapName(251, 'm');
    WriteAll("long.map", MapFileBytes(mapName, 12, 8, [](int32_t, int32_t) { return 3; }));
    for (int run = 0; run < 2; ++run) {
        const CliRun exported = RunCli({"export", "long.map"});
        EXPECT_EQ(exported.code, 0) << run << ": " << exported.err.toStdString();
    }
    EXPECT_EQ(FilesIn("map"), QStringList{QString::fromLatin1(mapName + ".z80")});
    EXPECT_TRUE(ReadAll("map/" + QString::fromLatin1(mapName) + ".z80").startsWith("map_mmm"));
}

// A write through a symbolic link replaces the file it leads to (through a chain of links,
// relative ones included) and keeps the links; a loop of links fails.
TEST_F(SafeWriteTest, WriteThroughALinkReplacesItsTarget) {
    ASSERT_TRUE(QDir().mkdir("real"));
    WriteAll("real/a.map", "old");
    ASSERT_EQ(symlink("a.map", "real/first"), 0);
    ASSERT_EQ(symlink("real/first", "link.map"), 0);
    ASSERT_TRUE(Write("link.map", "new"));
    struct stat st {};
    ASSERT_EQ(lstat("link.map", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat("real/first", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadAll("real/a.map"), QByteArray("new"));
    EXPECT_EQ(FilesIn("real"), QStringList({"a.map", "first"}));

    ASSERT_EQ(symlink("loop.map", "loop.map"), 0);
    QString error;
    EXPECT_FALSE(Write("loop.map", "new", &error));
    EXPECT_EQ(error, QStringLiteral("Too many levels of symbolic links"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"link.map", "loop.map"}));
}

// The Yes/No questions offer no answer that Escape or the close box could stand for: both do
// nothing, the box stays until Yes or No is clicked (Escape used to answer No, and at Quit the
// unsaved work was gone). The New command's Yes/No/Cancel question takes both as Cancel.
TEST_F(QuestionKeysTest, EscapeAndTheCloseBoxDoNothingOnAYesNoQuestion) {
    struct Case {
        const char* what;
        std::function<void()> ask;
        QString question;
    };
    WriteAll("other.map", MapFileBytes("other", 12, 8, [](int32_t, int32_t) { return 1; }));
    WriteAll("map/taken.map", "taken");
    const Case cases[] = {
        {"Quit",
         [this] {
             shell->RequestQuit();
             shell->RunMainLoop({});
         },
         kUnsavedQuestion},
        {"Close", [this] { shell->HandleCommand(CommandId::Close); }, kUnsavedQuestion},
        {"Open...",
         [this] {
             questions.files.files = {QStringLiteral("other.map")};
             shell->HandleCommand(CommandId::Open);
         },
         kUnsavedQuestion},
        {"Save as... over a file",
         [this] {
             questions.files.files = {QStringLiteral("map/taken.map")};
             shell->HandleCommand(CommandId::SaveAs);
         },
         kReplaceQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnsavedMap();
        questions.answered.clear();
        Attempt attempt;
        EscapeCloseThenClick(attempt, QStringLiteral("No"));
        c.ask();
        EXPECT_EQ(attempt.text, c.question);
        EXPECT_TRUE(attempt.shownAfterEscape) << "Escape answered the question";
        EXPECT_TRUE(attempt.shownAfterClose) << "the close box answered the question";
        ASSERT_EQ(questions.answered.size(), 1u);
        EXPECT_EQ(questions.answered[0].second, Answer::No) << "only the click answered";
    }
    EXPECT_EQ(ReadAll("map/taken.map"), QByteArray("taken"));

    // Yes/No/Cancel: Escape is Cancel, and so is the close box; the map stays open.
    UnsavedMap();
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        auto* poll = new QTimer();
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, escape] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->windowHandle()->close();
        });
        poll->start();
        questions.answered.clear();
        shell->HandleCommand(CommandId::New);
        ASSERT_EQ(questions.answered.size(), 1u);
        EXPECT_EQ(questions.answered[0].first, kUnsavedQuestionForNew);
        EXPECT_EQ(questions.answered[0].second, Answer::Cancel);
        EXPECT_EQ(shell->editor().docState, DocumentState::Unsaved);
        EXPECT_EQ(shell->editor().doc.name, QByteArray("work"));
    }
}

// A start map whose file name holds a line break (CR or LF) or a character beyond Latin-1
// can't be stored in data.ini: "..." refuses it with a notice that says why, the field keeps
// what it held, and Ok stores nothing of it. (The line break used to become extra lines of
// data.ini, an [Attacks] group with a count of 2,147,483,647 among them; the other character
// was stored as "?".)
TEST_F(SafeWriteTest, ProjectParametersRefuseAStartMapDataIniCantHold) {
    const QByteArray database = "[Project]\r\nNew game map = map\\town.map\r\nNew game X = 0\r\n"
                                "[Attacks]\r\nAttacks number = 0\r\n";
    WriteAll("data.ini", database);
    ASSERT_TRUE(QDir().mkdir("map"));
    WriteAll("map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    struct Case {
        QString chosen;
        QString notice;
    };
    const QString lineBreak = QStringLiteral(
        "The map's file name holds a line break, which data.ini can't store: each of its "
        "settings is one line. Rename the file and choose it again.");
    const std::vector<Case> cases = {
        {QStringLiteral("/elsewhere/a\n[Attacks]\nAttacks number = 2147483647.map"), lineBreak},
        {QStringLiteral("map/two\rlines.map"), lineBreak},
        {QStringLiteral("map/\u0141\u00f3d\u017a.map"),
         QStringLiteral("The map's file name holds the character \"\u0141\" (U+0141), which "
                        "data.ini can't store: its texts are 8-bit (Latin-1). Rename the file and "
                        "choose it again.")},
        {QStringLiteral("map/\U0001F5FA.map"),
         QStringLiteral("The map's file name holds the character \"\U0001F5FA\" (U+1F5FA), which "
                        "data.ini can't store: its texts are 8-bit (Latin-1). Rename the file and "
                        "choose it again.")},
    };
    QWidget mainWindow;
    mainWindow.show();
    ProjectSettings settings;
    settings.new_game_map = "map\\town.map";
    std::deque<QString> answers;
    for (const Case& c : cases)
        answers.push_back(c.chosen);
    std::vector<std::pair<QString, QString>> notices;
    std::vector<QString> fieldAfter;
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("ProjectParametersDialog"))
            return;
        poll->stop();
        poll->deleteLater();
        auto* browse = dialog->findChild<QPushButton*>(QStringLiteral("ChooseMapButton"));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("MapField"));
        for (size_t i = 0; i < cases.size(); ++i) {
            browse->click();
            fieldAfter.push_back(field->text());
        }
        dialog->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    });
    poll->start();
    // Ok with the refused names only: the start map stays.
    EXPECT_TRUE(RunProjectParametersDialog(
        &mainWindow, settings,
        [&answers](const QString&, const QString&, const QString&, const QString&) {
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        },
        QString(),
        [&notices](const QString& title, const QString& text) {
            notices.emplace_back(title, text);
        }));
    ASSERT_EQ(notices.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].chosen.toStdString());
        EXPECT_EQ(notices[i].first.toStdString(), "Project parameters");
        EXPECT_EQ(notices[i].second.toStdString(), cases[i].notice.toStdString());
        EXPECT_EQ(fieldAfter[i].toStdString(), "map\\town.map");
    }
    EXPECT_EQ(settings.new_game_map, QByteArray("map\\town.map"));
    // The settings rewritten with the start map as it was, and no line more.
    EXPECT_EQ(ReadAll("data.ini").toStdString(),
              "[Project]\r\nNew game map = map\\town.map\r\nNew game X = 0\r\nNew game Y = 0\r\n"
              "New game offset X = 0\r\nNew game offset Y = 0\r\nNew game direction = 0\r\n"
              "[Attacks]\r\nAttacks number = 0\r\n");
    EXPECT_TRUE(ReadAll("settings.inc").contains("#define new_game_map\tmap_town\r\n"));
    ProjectSettings reread;
    AttackTable attacks;
    ASSERT_TRUE(LoadProjectDatabase(reread, attacks));
    EXPECT_EQ(reread.new_game_map, QByteArray("map\\town.map"));
    EXPECT_EQ(attacks.size(), 1);
}
