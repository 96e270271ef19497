// The launcher's choice of the project the editor starts in, through its host interface: the
// folder dialog, the message, the remembered project and the start of the editor are
// scripted and recorded here.
#include "launcher/launcher.h"
#include "launcher/qt_launcher_host.h"
#include "tests/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

struct Started {
    QByteArray folder;
    QList<QByteArray> arguments;
};

class ScriptedHost : public LauncherHost {
  public:
    // The answers of the folder dialog, in order; an empty one cancels it.
    std::deque<QByteArray> answers;
    QByteArray remembered;
    bool startFails = false;

    QList<QByteArray> dialogStarts; // where each dialog started
    QStringList messages;           // "title: text"
    QList<QByteArray> rememberedSince;
    QList<Started> started;

    QByteArray ChooseProjectFolder(const QByteArray& start) override {
        dialogStarts << start;
        if (answers.empty())
            return QByteArray(); // a dialog nobody answers is cancelled
        QByteArray answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const QString& title, const QString& text) override {
        messages << title + QStringLiteral(": ") + text;
    }
    QByteArray RecallProject() override { return remembered; }
    void RememberProject(const QByteArray& folder) override {
        remembered = folder;
        rememberedSince << folder;
    }
    bool StartEditor(const QByteArray& folder, const QList<QByteArray>& arguments,
                     QString* error) override {
        if (startFails) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        started << Started{folder, arguments};
        return true;
    }
};

class LauncherTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        root = QFile::encodeName(QDir::current().canonicalPath());
        project = root + "/game";
        other = root + "/other";
        MakeProject(project);
        MakeProject(other);
        ASSERT_TRUE(QDir().mkpath("plain/map"));
        home = QFile::encodeName(QDir::homePath());
    }
    static void MakeProject(const QByteArray& folder) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder + "/tiles")));
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder + "/map")));
        WriteAll(QFile::decodeName(folder + "/tiles/tiles.bmp"), "BM");
    }
    int Launch(const QList<QByteArray>& arguments = {}) { return RunLauncher(arguments, host); }

    ScriptedHost host;
    QByteArray root, project, other, home;
};

TEST_F(LauncherTest, AChosenProjectStartsTheEditorThereAndIsRemembered) {
    host.answers = {project};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, QList<QByteArray>{home}) << "nothing remembered: home";
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, project);
    EXPECT_TRUE(host.started[0].arguments.isEmpty());
    EXPECT_EQ(host.rememberedSince, QList<QByteArray>{project});
    EXPECT_TRUE(host.messages.isEmpty());

    // The next start offers it: the dialog starts in the project chosen last.
    host.answers = {other};
    EXPECT_EQ(Launch({QByteArray()}), 0); // an empty name from a file manager is no map
    EXPECT_EQ(host.dialogStarts.last(), project);
    EXPECT_EQ(host.started.last().folder, other);
    EXPECT_EQ(host.remembered, other);
}

TEST_F(LauncherTest, ACancelledChoiceEndsQuietly) {
    host.remembered = project;
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, QList<QByteArray>{project});
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(host.rememberedSince.isEmpty());

    // A remembered project that is gone: the dialog starts at home.
    host.remembered = root + "/gone";
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts.last(), home);
    EXPECT_TRUE(host.started.isEmpty());
}

TEST_F(LauncherTest, AFolderWithoutATilesetIsRefusedAndTheChoiceOfferedAgain) {
    // tiles/tiles.bmp missing, or a folder of that name: neither is a project.
    ASSERT_TRUE(QDir().mkpath("odd/tiles/tiles.bmp"));
    const QByteArray plain = root + "/plain", odd = root + "/odd";
    host.answers = {plain, odd, project};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, (QList<QByteArray>{home, plain, odd}))
        << "offered again where the user was";
    EXPECT_EQ(host.messages, (QStringList{kNotAProjectTitle + ": " + NotAProjectText(plain),
                                          kNotAProjectTitle + ": " + NotAProjectText(odd)}));
    EXPECT_EQ(NotAProjectText(plain),
              "\"" + QFile::decodeName(plain) +
                  "\" holds no tiles/tiles.bmp, so it is not the folder of a project. Choose the "
                  "folder that holds tiles/ and map/.");
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, project);
    EXPECT_EQ(host.rememberedSince, QList<QByteArray>{project});

    // Refused, then cancelled: the editor never starts outside a project.
    host.answers = {plain};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.started.size(), 1);
    EXPECT_FALSE(QFile::exists("plain/data.ini"));
}

TEST_F(LauncherTest, AMapInAProjectStartsTheEditorThereWithoutAQuestion) {
    WriteAll("game/map/town.map", "");
    const struct {
        const char* cwd;
        QByteArray map;
        QByteArray expected; // the map's path as the editor gets it
    } cases[] = {
        {".", project + "/map/town.map", project + "/map/town.map"},
        {".", "game/map/town.map", root + "/game/map/town.map"},
        {"game/map", "town.map", project + "/map/town.map"},
        {"game/tiles", "../map/town.map", project + "/tiles/../map/town.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map.toStdString());
        host = ScriptedHost{};
        ASSERT_TRUE(QDir::setCurrent(dir.filePath(QString::fromLatin1(c.cwd))));
        EXPECT_EQ(Launch({c.map, "--further"}), 0);
        EXPECT_TRUE(host.dialogStarts.isEmpty());
        ASSERT_EQ(host.started.size(), 1);
        EXPECT_EQ(host.started[0].folder, project);
        EXPECT_EQ(host.started[0].arguments, QList<QByteArray>{c.expected});
        EXPECT_EQ(host.rememberedSince, QList<QByteArray>{project});
    }
}

TEST_F(LauncherTest, AMapOutsideAProjectOpensInTheProjectChosenWithItsBytesKept) {
    // A Latin-1 name, not UTF-8: its bytes reach the editor as they are.
    const QByteArray name = "caf\xe9.map";
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("plain/map")));
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644); // by its bytes
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A tileset beside the map is not a project either: only the folder's parent counts.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("tiles")));
    WriteAll(QStringLiteral("tiles/tiles.bmp"), "BM");
    host.remembered = other;
    host.answers = {project};
    EXPECT_EQ(Launch({name}), 0);
    EXPECT_EQ(host.dialogStarts, QList<QByteArray>{other});
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, project);
    EXPECT_EQ(host.started[0].arguments, QList<QByteArray>{root + "/plain/map/" + name});
}

TEST_F(LauncherTest, AnEditorThatCannotStartIsShown) {
    host.startFails = true;
    host.answers = {project};
    EXPECT_EQ(Launch(), 1);
    EXPECT_EQ(host.messages,
              QStringList{kStartFailedTitle + ": The editor can't be started in \"" +
                          QFile::decodeName(project) + "\": No such file or directory"});
}

class QtLauncherHostTest : public InTempDir {};

TEST_F(QtLauncherHostTest, TheProjectIsRememberedInTheLaunchersOwnSettingsFile) {
    const QString settings = path("config/brindle/launcher.conf");
    const QByteArray folder = "/home/someone/caf\xe9 game";
    {
        QtLauncherHost host("/nonexistent/brindle", settings);
        EXPECT_EQ(host.RecallProject(), QByteArray());
        host.RememberProject(folder);
    }
    EXPECT_TRUE(QFile::exists(settings));
    QtLauncherHost again("/nonexistent/brindle", settings);
    EXPECT_EQ(again.RecallProject(), folder);

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
    EXPECT_EQ(LauncherSettingsPath(), path("xdg/brindle/launcher.conf"));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(QtLauncherHostTest, TheFolderDialogStartsWhereAskedAndGivesTheFolderChosen) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("start/game")));
    QtLauncherHost host("/nonexistent/brindle", path("launcher.conf"));
    QString title, shown;
    bool answered = false;
    // The dialog runs its own loop: it is answered from inside it, as a user would, by
    // typing the folder's name and pressing Return.
    std::function<void(int)> answer = [&](int tries) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (tries > 0)
                QTimer::singleShot(20, [&, tries] { answer(tries - 1); });
            else // not the dialog expected: end whatever came, so the test fails, not hangs
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* other = qobject_cast<QDialog*>(widget))
                        other->reject();
            return;
        }
        title = dialog->windowTitle();
        shown = dialog->directory().absolutePath();
        QLineEdit* name = dialog->findChild<QLineEdit*>();
        name->setText(QStringLiteral("game"));
        QTest::keyClick(name, Qt::Key_Return);
        answered = true;
    };
    QTimer::singleShot(0, [&] { answer(200); });
    const QByteArray chosen = host.ChooseProjectFolder(QFile::encodeName(path("start")));
    ASSERT_TRUE(answered) << "no folder dialog came";
    EXPECT_EQ(title, kChooseProjectTitle);
    EXPECT_EQ(shown, path("start"));
    EXPECT_EQ(QFileInfo(QFile::decodeName(chosen)).canonicalFilePath(),
              QFileInfo(path("start/game")).canonicalFilePath());
}

} // namespace
