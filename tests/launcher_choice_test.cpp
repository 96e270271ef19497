// The launcher's choice of the project the editor starts in, through its host interface: the
// folder dialog, the message, the remembered project and the start of the editor are
// scripted and recorded here.
#include "launcher/launcher.h"
#include "launcher/qt_launcher_host.h"
#include "launcher/remembered_project.h"
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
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
    // The buttons pressed in the questions, in order; none left presses the last (Cancel).
    std::deque<QString> presses;
    QStringList questions; // "title: text"
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override {
        questions << title + QStringLiteral(": ") + text;
        if (presses.empty())
            return int(buttons.size() - 1);
        const QString press = presses.front();
        presses.pop_front();
        const qsizetype index = buttons.indexOf(press);
        EXPECT_GE(index, 0) << press.toStdString() << " is not offered";
        return int(index < 0 ? buttons.size() - 1 : index);
    }
    // The images picked, in order; an empty one cancels the file dialog.
    std::deque<QByteArray> images;
    QList<QByteArray> imageStarts;
    QByteArray ChooseImage(const QByteArray& start) override {
        imageStarts << start;
        if (images.empty())
            return QByteArray();
        QByteArray image = images.front();
        images.pop_front();
        return image;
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

    // Choosing another starts in the project chosen last.
    host.answers = {other};
    EXPECT_EQ(Launch({"--choose"}), 0);
    EXPECT_EQ(host.dialogStarts.last(), project);
    EXPECT_EQ(host.started.last().folder, other);
    EXPECT_EQ(host.remembered, other);
}

TEST_F(LauncherTest, ACancelledChoiceEndsQuietly) {
    host.remembered = project;
    EXPECT_EQ(Launch({"--choose"}), 0);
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
    host.presses = {kChooseAgainButton, kChooseAgainButton};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, (QList<QByteArray>{home, plain, odd}))
        << "offered again where the user was";
    EXPECT_EQ(host.questions, (QStringList{kNotAProjectTitle + ": " + NotAProjectText(plain),
                                           kNotAProjectTitle + ": " + NotAProjectText(odd)}));
    EXPECT_EQ(NotAProjectText(plain),
              "\"" + QFile::decodeName(plain) +
                  "\" holds no tiles/tiles.bmp, so it is not the folder of a project. Make a "
                  "project here, or choose the folder that holds tiles/ and map/.");
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, project);
    EXPECT_EQ(host.rememberedSince, QList<QByteArray>{project});

    // Refused, then cancelled, in the message or in the dialog: the editor never starts
    // outside a project, and nothing is made.
    for (const bool inTheMessage : {true, false}) {
        host.answers = {plain};
        host.presses = {inTheMessage ? kCancelButton : kChooseAgainButton};
        EXPECT_EQ(Launch({"--choose"}), 0);
        EXPECT_EQ(host.started.size(), 1);
        EXPECT_EQ(QDir(QStringLiteral("plain")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QStringLiteral("map")});
    }
}

TEST_F(LauncherTest, TheLastProjectStartsAtOnceWhileItHoldsItsTileset) {
    host.remembered = project;
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(Launch({QByteArray()}), 0); // an empty name from a file manager is no map
    EXPECT_TRUE(host.dialogStarts.isEmpty());
    EXPECT_TRUE(host.questions.isEmpty());
    ASSERT_EQ(host.started.size(), 2);
    EXPECT_EQ(host.started[1].folder, project);
    EXPECT_TRUE(host.started[1].arguments.isEmpty());

    // Its tileset gone: the dialog asks, starting there; the folder gone: at home.
    ASSERT_TRUE(QFile::remove("game/tiles/tiles.bmp"));
    host.answers = {other};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, QList<QByteArray>{project});
    EXPECT_EQ(host.started.last().folder, other);
    host.remembered = root + "/gone";
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts.last(), home);
    EXPECT_EQ(host.started.size(), 3) << "the dialog cancelled";
}

TEST_F(LauncherTest, MakeAProjectHereWithTheSampleTilesStartsTheEditorInIt) {
    const QByteArray fresh = root + "/my game";
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("my game")));
    host.answers = {fresh};
    // The image dialog cancelled asks again; then the sample's tiles.
    host.presses = {kMakeProjectButton, kPickImageButton, kSampleTilesButton};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.questions, (QStringList{kNotAProjectTitle + ": " + NotAProjectText(fresh),
                                           kNewProjectTitle + ": " + NewProjectTilesText(fresh),
                                           kNewProjectTitle + ": " + NewProjectTilesText(fresh)}));
    EXPECT_EQ(host.imageStarts, QList<QByteArray>{fresh});
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, fresh);
    EXPECT_EQ(host.remembered, fresh);
    EXPECT_EQ(ReadAll("my game/tiles/tiles.bmp"),
              ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/example/tiles/tiles.bmp")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("my game/map")).isDir());
    EXPECT_EQ(ReadAll("my game/data.ini"),
              "[Project]\r\n; Project settings\r\nNew game map = \r\nNew game X = 0\r\n"
              "New game Y = 0\r\nNew game offset X = 0\r\nNew game offset Y = 0\r\n"
              "New game direction = 0\r\n[Attacks]\r\nAttacks number = 0\r\n; Attacks list\r\n");
    // The next start goes there at once.
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.started.size(), 2);
    EXPECT_EQ(host.started[1].folder, fresh);
}

TEST_F(LauncherTest, AProjectMadeFromAPickedImageKeepsTheDataIniThere) {
    // plain/ holds map/ and a data.ini of its own; the image is a 16 x 8 grid of two tiles.
    WriteAll("plain/data.ini", "[Project]\nNew game X = 4\n");
    QImage grid(16, 8, QImage::Format_RGB32);
    grid.fill(Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            grid.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(grid.save("grid.png"));
    WriteAll("odd.png", "not an image");
    const QByteArray plain = root + "/plain";
    host.answers = {plain};
    host.presses = {kMakeProjectButton, kPickImageButton, kPickImageButton};
    host.images = {root + "/odd.png", root + "/grid.png"};
    // A map outside a project is opened in the project made.
    WriteAll("loose.map", "");
    EXPECT_EQ(Launch({"loose.map"}), 0);
    ASSERT_EQ(host.messages.size(), 1) << "the image that is none";
    EXPECT_TRUE(host.messages[0].startsWith(kMakeProjectFailedTitle +
                                            ": Brindle can't make a "
                                            "project in \"" +
                                            QFile::decodeName(plain) + "\": "))
        << host.messages[0].toStdString();
    ASSERT_EQ(host.started.size(), 1);
    EXPECT_EQ(host.started[0].folder, plain);
    EXPECT_EQ(host.started[0].arguments, QList<QByteArray>{root + "/loose.map"});
    EXPECT_EQ(ReadAll("plain/data.ini"), "[Project]\nNew game X = 4\n");
    Tileset tileset;
    ASSERT_TRUE(LoadTileset(QStringLiteral("plain/tiles/tiles.bmp"), tileset));
    ASSERT_EQ(tileset.image.size(), QSize(8, 16));
    EXPECT_EQ(tileset.image.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(tileset.image.pixel(3, 11), qRgb(0, 0, 255));
}

TEST_F(LauncherTest, CancelAtTheTilesMakesNothing) {
    const QByteArray plain = root + "/plain";
    host.answers = {plain};
    host.presses = {kMakeProjectButton, kCancelButton};
    EXPECT_EQ(Launch(), 0);
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_FALSE(QFile::exists("plain/tiles"));
    EXPECT_FALSE(QFile::exists("plain/data.ini"));
}

TEST_F(LauncherTest, AFolderWhereNoProjectCanBeMadeIsShownAndTheChoiceOfferedAgain) {
    // tiles is a file: no tiles/ folder can be made there.
    WriteAll("plain/tiles", "x");
    const QByteArray plain = root + "/plain";
    host.answers = {plain};
    host.presses = {kMakeProjectButton, kSampleTilesButton};
    EXPECT_EQ(Launch(), 0);
    EXPECT_EQ(host.dialogStarts, (QList<QByteArray>{home, plain}));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains("is there and is not a folder"))
        << host.messages[0].toStdString();
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_EQ(ReadAll("plain/tiles"), "x");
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

    // The file as Qt's settings class reads and writes it, so that earlier launchers and this
    // one read each other's: names with quotes, backslashes, the INI's own marks, control
    // bytes, bytes that are not UTF-8 and hex digits after them.
    const QList<QByteArray> folders = {folder,
                                       "/a\"b\\c;d,e=f [g] #h",
                                       "/tab\there\nnewline",
                                       "/\xe9"
                                       "abc\x01"
                                       "f9",
                                       "/  blanks  ",
                                       "/plain"};
    for (const QByteArray& name : folders) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(WriteRememberedProject(settings, name));
        EXPECT_EQ(QSettings(settings, QSettings::IniFormat).value("last project").toByteArray(),
                  name);
        EXPECT_EQ(ReadRememberedProject(settings), name);
        QFile::remove(settings);
        QSettings(settings, QSettings::IniFormat).setValue("last project", name);
        EXPECT_EQ(ReadRememberedProject(settings), name) << ReadAll(settings).toStdString();
    }

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
    EXPECT_EQ(LauncherSettingsPath(), path("xdg/brindle/launcher.conf"));
    qunsetenv("XDG_CONFIG_HOME");
}

// The peak of this process's resident memory since the last reset, in KiB.
long PeakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

TEST_F(QtLauncherHostTest, ALauncherConfThatIsNoSmallRegularFileIsNoRememberedProject) {
    const QString settings = path("launcher.conf");
    QtLauncherHost host("/nonexistent/brindle", settings);
    // A FIFO without a writer: never waited on (the test would hang).
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    EXPECT_EQ(host.RecallProject(), QByteArray());
    // Nor is it written into: remembering fails quietly and leaves it a FIFO.
    host.RememberProject("/home/someone/game");
    EXPECT_TRUE(QFileInfo(settings).isFile() == false && QFileInfo::exists(settings));
    ASSERT_TRUE(QFile::remove(settings));

    // A folder.
    ASSERT_TRUE(QDir().mkpath(settings));
    EXPECT_EQ(host.RecallProject(), QByteArray());
    ASSERT_TRUE(QDir(settings).removeRecursively());

    // 500 MiB (sparse), a valid setting at its start: too large, and never read whole.
    const QByteArray valid = RememberedProjectContents("/home/someone/game");
    WriteAll(settings, valid);
    EXPECT_EQ(host.RecallProject(), QByteArray("/home/someone/game"));
    ASSERT_TRUE(QFile::resize(settings, qint64(500) * 1024 * 1024));
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const long before = PeakResidentKiB();
    EXPECT_EQ(host.RecallProject(), QByteArray());
    if (peakReset && before > 0) {
        EXPECT_LT(PeakResidentKiB() - before, 16 * 1024) << "KiB more at the peak";
    }
    // The largest file read is still read.
    WriteAll(settings, valid + QByteArray(kRememberedProjectMaxBytes - valid.size(), '\n'));
    EXPECT_EQ(host.RecallProject(), QByteArray("/home/someone/game"));
    WriteAll(settings, valid + QByteArray(kRememberedProjectMaxBytes + 1 - valid.size(), '\n'));
    EXPECT_EQ(host.RecallProject(), QByteArray());

    // What is not an absolute folder, or not the form written.
    for (const QByteArray& contents :
         {QByteArray("[General]\nlast%20project=@ByteArray(relative/game)\n"),
          QByteArray("[General]\nlast%20project=/home/plain/string\n"),
          QByteArray("[Other]\nlast%20project=@ByteArray(/home/game)\n"),
          QByteArray("[General]\nlast%20project=\"@ByteArray(/home/\\x4e00)\"\n"),
          QByteArray("\xff\xfe\x00garbage")}) {
        WriteAll(settings, contents);
        EXPECT_EQ(host.RecallProject(), QByteArray()) << contents.toStdString();
    }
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

TEST_F(QtLauncherHostTest, AQuestionGivesTheButtonPressedAndEscapeIsItsLastButton) {
    QtLauncherHost host("/nonexistent/brindle", path("launcher.conf"));
    const QStringList buttons = {kMakeProjectButton, kChooseAgainButton, kCancelButton};
    const struct {
        const char* press; // a button's text, or empty for Escape
        int expected;
    } cases[] = {{"Choose again", 1}, {"Make a project here", 0}, {"", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        QString title, text;
        QStringList shown;
        std::function<void(int)> answer = [&](int tries) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (tries > 0)
                    QTimer::singleShot(20, [&, tries] { answer(tries - 1); });
                return;
            }
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            if (!*c.press) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QLatin1String(c.press))
                    button->click();
        };
        QTimer::singleShot(0, [&] { answer(200); });
        EXPECT_EQ(host.Ask(kNotAProjectTitle, QStringLiteral("why"), buttons), c.expected);
        EXPECT_EQ(title, kNotAProjectTitle);
        EXPECT_EQ(text, QStringLiteral("why"));
        shown.sort();
        QStringList sorted = buttons;
        sorted.sort();
        EXPECT_EQ(shown, sorted);
    }
}

} // namespace
