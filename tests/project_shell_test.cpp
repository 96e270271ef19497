// The project data inside the editor: data.ini at start-up, and Project parameters, the
// creature list and the attack list run from the main window.
#include "shell/qt_dialogs.h"
#include "shell/qt_prompter.h"
#include "tests/shell_fixture.h"
#include "tests/window_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Compared byte for byte, so the space after "New game map =" counts. "Attacks number" is the
// highest index and not a count: 0 means one attack, number 0.
const QByteArray kDefaultDatabase = "[Project]\r\n; Project settings\r\nNew game map = \r\n"
                                    "New game X = 0\r\nNew game Y = 0\r\nNew game offset X = 0\r\n"
                                    "New game offset Y = 0\r\nNew game direction = 0\r\n"
                                    "[Attacks]\r\nAttacks number = 0\r\n; Attacks list\r\n";

// As a user edits it by hand: blank lines, other spacing and letter case, an unknown group.
const QByteArray kHandEditedDatabase = "; my game\n\n[project]\nnew game map=map\\town.map\n"
                                       "New game X =\t4\nNew game Y = 3\n\n"
                                       "New game direction = 1\n[Attacks]\n"
                                       "Attacks number = 1\n1.name =  Ember \n1.power=40\n"
                                       "[Notes]\ntodo = more maps\n";

// Adds restarts to the scripted shell fixture, so that a test can change the files on disk and see
// what the next start-up makes of them.
class ProjectShell : public ShellTest {
  protected:
    // Starts the editor again, in the same folder, after `prepare` changed it.
    bool Restart(const std::function<void()>& prepare = {}) {
        // The old shell goes before the files change, so nothing it does while closing can touch
        // what `prepare` writes.
        shell.reset();
        if (prepare)
            prepare();
        // The prompter and dialogs are the same objects as before: what they recorded in earlier
        // sessions is still there after a restart.
        shell = std::make_unique<EditorShell>(prompter, dialogs);
        const bool started = shell->StartUp();
        // The fixture's pointers still refer to the destroyed shell and must be set again, also
        // when StartUp failed, before a test uses them.
        editor = &shell->editor();
        window = shell->mainWindow();
        Settle();
        return started;
    }
};

} // namespace

TEST_F(ProjectShell, StartingInAnEmptyFolderCreatesTheDefaultDatabase) {
    EXPECT_EQ(ReadAll("data.ini"), kDefaultDatabase);
    EXPECT_FALSE(QFile::exists("settings.inc")) << "only Ok in Project parameters writes it";
    EXPECT_EQ(shell->projectSettings().new_game_map, "");
    EXPECT_EQ(shell->projectSettings().new_game_x, 0);
    // The number 0 in the file gives one slot, 0, with an empty name; the -1 written further down
    // gives none.
    ASSERT_EQ(shell->attacks().size(), 1);
    ASSERT_NE(shell->attacks().find("0"), nullptr);
    EXPECT_EQ(shell->attacks().find("0")->name, "");

    // Every start-up begins with an empty table of 512 slots.
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = -1\r\n");
    EXPECT_TRUE(Restart());
    EXPECT_EQ(shell->attacks().size(), 0);
    EXPECT_GE(shell->attacks().capacity(), 512);

    // Before the tileset: a folder without one still gets its database.
    ASSERT_TRUE(QFile::remove("data.ini"));
    ASSERT_TRUE(QFile::remove("tiles/tiles.bmp"));
    // Start-up fails for want of the tileset, yet the database has been created by then.
    EXPECT_FALSE(Restart());
    // The prompter outlives the shells, so a message from the successful restart above would be
    // counted here too.
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(ReadAll("data.ini"), kDefaultDatabase);
}

TEST_F(ProjectShell, AnExistingDatabaseIsReadAndLeftByteForByte) {
    ASSERT_TRUE(Restart([] { WriteAll("data.ini", kHandEditedDatabase); }));
    EXPECT_EQ(ReadAll("data.ini"), kHandEditedDatabase);
    const ProjectSettings& settings = shell->projectSettings();
    // The file spells the group "[project]" and the key "new game map", so this value arrives only
    // if letter case is ignored.
    EXPECT_EQ(settings.new_game_map, "map\\town.map");
    EXPECT_EQ(settings.new_game_x, 4);
    EXPECT_EQ(settings.new_game_y, 3);
    EXPECT_EQ(settings.new_game_direction, 1);
    // "Attacks number = 1" gives slots 0 and 1, although the file has no lines for attack 0.
    ASSERT_EQ(shell->attacks().size(), 2);
    ASSERT_NE(shell->attacks().find("1"), nullptr);
    // The value is trimmed for the table only; the file keeps its spaces.
    EXPECT_EQ(shell->attacks().find("1")->name, "Ember");
    EXPECT_EQ(shell->attacks().find("1")->power, 40);

    // A session that only opens the windows leaves it as it was, through to the end.
    Menu(CommandId::CreaturesEditor);
    Menu(CommandId::ProjectParameters); // cancelled
    // Closing the shell before the comparison catches a write made on the way out. The fixture's
    // editor and window pointers are invalid from here on.
    shell.reset();
    EXPECT_EQ(ReadAll("data.ini"), kHandEditedDatabase);
    EXPECT_FALSE(QFile::exists("settings.inc"));
}

TEST_F(ProjectShell, EachCommandRunsItsWindowOverTheMainWindowWithOrWithoutAMap) {
    struct Case {
        CommandId id;
        const char* window;
    };
    const Case cases[] = {{CommandId::ProjectParameters, "parameters"},
                          {CommandId::CreaturesEditor, "creatures"},
                          {CommandId::AttacksEditor, "attacks"}};
    // The round without a map has to come first: NewMap builds the workspace, and nothing in this
    // loop takes it down again.
    for (const bool withMap : {false, true}) {
        if (withMap)
            NewMap();
        const DocumentState state = editor->docState;
        for (const Case& c : cases) {
            for (const bool fromToolbar : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.window << (withMap ? " with" : " without") << " a map, from the "
                             << (fromToolbar ? "toolbar" : "menu"));
                ASSERT_TRUE(Enabled(c.id));
                // Cleared before each run, so that a size of 1 proves this one trigger opened
                // exactly one window.
                dialogs.projectCalls.clear();
                fromToolbar ? Button(c.id) : Menu(c.id);
                ASSERT_EQ(dialogs.projectCalls.size(), 1u);
                const ScriptedDialogs::ProjectCall& call = dialogs.projectCalls[0];
                EXPECT_EQ(call.window, c.window);
                // The window disables its owner while it runs (owned_windows_test.cpp).
                EXPECT_EQ(call.parent, window);
                EXPECT_TRUE(window->isEnabled());
                EXPECT_TRUE(BecomesActive(window));
                EXPECT_EQ(editor->docState, state);
                EXPECT_EQ(shell->workspace()->isBuilt(), withMap);
            }
        }
    }
    EXPECT_EQ(ReadAll("data.ini"), kDefaultDatabase) << "nothing was accepted";
}

TEST_F(ProjectShell,
       ProjectParametersEditsTheSettingsReadAtStartUpAndChoosesTheMapWithAFileDialog) {
    ASSERT_TRUE(Restart([] { WriteAll("data.ini", kHandEditedDatabase); }));
    QString chosen;
    // Plays the user in place of the dialog: it edits the settings it is handed and returns true
    // for Ok. The chosen path is kept aside and not stored, so the map name in the settings stays
    // as it was read.
    dialogs.parameters = [&chosen](ProjectSettings& settings, const MapFileChooser& chooseMap) {
        chosen = chooseMap("New game map...", "map", "Map (*.map)", "*.map");
        settings.new_game_y = 6;
        return true;
    };
    // The answer the scripted prompter gives to the next file dialog.
    prompter.files = {"elsewhere/cave.map"};
    Menu(CommandId::ProjectParameters);
    ASSERT_EQ(dialogs.projectCalls.size(), 1u);
    EXPECT_EQ(dialogs.projectCalls[0].settings.new_game_map, "map\\town.map");
    EXPECT_EQ(dialogs.projectCalls[0].settings.new_game_x, 4);

    // "..." is the editor's open-file dialog, with the chooser's title, folder and filter.
    EXPECT_EQ(chosen, "elsewhere/cave.map");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "open");
    EXPECT_EQ(prompter.shown[0].title, "New game map...");
    EXPECT_EQ(prompter.shown[0].text, "map");
    EXPECT_EQ(prompter.shown[0].filter.label, "Map (*.map)");
    EXPECT_EQ(prompter.shown[0].filter.pattern, "*.map");

    // The next run starts from what the last one stored.
    dialogs.parameters = nullptr;
    Menu(CommandId::ProjectParameters);
    ASSERT_EQ(dialogs.projectCalls.size(), 2u);
    // Y went from 3 to 6 in the accepted run, while X, which the script left alone, is still 4.
    EXPECT_EQ(dialogs.projectCalls[1].settings.new_game_y, 6);
    EXPECT_EQ(dialogs.projectCalls[1].settings.new_game_x, 4);
}

// The real dialog and the real file dialog on the offscreen platform.
class ProjectShellWithRealDialogs : public InTempDir {
  protected:
    // As fixture members these outlive the shell, which is a local of each test and is built on
    // them.
    QtPrompter prompter;
    QtDialogs dialogs;
};

TEST_F(ProjectShellWithRealDialogs, OkInProjectParametersRewritesTheDatabaseAndTheInclude) {
    // StartUp fails without tiles/tiles.bmp; the map folder is where the file dialog is expected
    // to open.
    ASSERT_TRUE(QDir().mkpath("tiles"));
    ASSERT_TRUE(QDir().mkpath("map"));
    ASSERT_TRUE(MakeTilesetImage(8).save(QStringLiteral("tiles/tiles.bmp"), "BMP"));
    WriteAll("map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    WriteAll("data.ini", kHandEditedDatabase);
    EditorShell shell(prompter, dialogs);
    ASSERT_TRUE(shell.StartUp());
    MainWindow* window = shell.mainWindow();

    // Both flags are set inside the callbacks and checked at the end, so a dialog that never
    // appeared also fails the test.
    bool fileDialogEnabled = false;
    bool mainWindowDisabled = false;
    // Registered before the command is triggered, because the trigger returns only once the dialog
    // has closed.
    WhenShown("ProjectParametersDialog", [&](QWidget* dialog) {
        mainWindowDisabled = !window->isEnabled();
        // "...": the file dialog must take input although the main window below is disabled.
        auto* timer = new QTimer;
        // The click on "..." below blocks until the file dialog closes. A timer keeps firing in
        // that dialog's own event loop, so it can be started beforehand and drive the dialog from
        // inside.
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, &fileDialogEnabled] {
            // Until the file dialog is up, the active modal widget is the parameters dialog; the
            // cast then gives null and the timer tries again.
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files || !files->isVisible())
                return;
            // Stopped before anything else, so that no later tick handles the same dialog twice.
            timer->stop();
            timer->deleteLater();
            fileDialogEnabled = files->isEnabled();
            EXPECT_EQ(files->windowTitle(), "New game map...");
            EXPECT_EQ(files->directory().absolutePath(), QDir::current().absoluteFilePath("map"));
            EXPECT_EQ(files->nameFilters(), QStringList{"Map (*.map)"});
            EXPECT_EQ(files->findChild<QLineEdit*>("fileNameEdit")->text(), "");
            files->selectFile(QDir::current().absoluteFilePath("map/town.map"));
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's version.
            static_cast<QDialog*>(files)->accept(); // as the Open button does
        });
        timer->start();
        dialog->findChild<QPushButton*>("ChooseMapButton")->click();
        // The absolute path selected above comes back relative to the project folder, with a
        // backslash.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("MapField")->text(), "map\\town.map");
        dialog->findChild<QSpinBox*>("OffsetYBox")->setValue(5);
        dialog->findChild<QPushButton*>("OkButton")->click();
    });
    window->menuAction(CommandId::ProjectParameters)->trigger();

    EXPECT_TRUE(mainWindowDisabled);
    EXPECT_TRUE(fileDialogEnabled);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(BecomesActive(window));
    // Known keys get their standard spelling and spacing, blank lines go and line ends become
    // CRLF. The comment, the group's own "[project]" and the unknown group stay in place. The
    // offsets missing from the file are added at the end of their group, and the trailing space
    // after Ember survives.
    EXPECT_EQ(ReadAll("data.ini"), "; my game\r\n[project]\r\nNew game map = map\\town.map\r\n"
                                   "New game X = 4\r\nNew game Y = 3\r\n"
                                   "New game direction = 1\r\nNew game offset X = 0\r\n"
                                   "New game offset Y = 5\r\n[Attacks]\r\n"
                                   "Attacks number = 1\r\n1.name = Ember \r\n1.power = 40\r\n"
                                   "[Notes]\r\ntodo = more maps\r\n");
    // Cells 4 and 3 become 32 and 24 pixels, the new offset 5 becomes 40, and the map line takes
    // the name stored inside town.map.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t32\r\n#define new_game_y\t24\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t40\r\n"
                                       "#define new_game_map\tmap_town\r\n"
                                       "#define new_game_direction\t(player_left)");
    EXPECT_EQ(shell.projectSettings().new_game_offset_y, 5);
}

TEST_F(ProjectShellWithRealDialogs, WithoutAMapFolderTheFileDialogStartsWithAnEmptyName) {
    ASSERT_TRUE(QDir().mkpath("tiles"));
    ASSERT_TRUE(MakeTilesetImage(8).save(QStringLiteral("tiles/tiles.bmp"), "BMP"));
    EditorShell shell(prompter, dialogs);
    ASSERT_TRUE(shell.StartUp());
    MainWindow* window = shell.mainWindow();

    // A starting value the dialog cannot produce: if the callback never runs, the comparison with
    // an empty name fails.
    QString fileName = "not shown";
    QString field;
    WhenShown("ProjectParametersDialog", [&](QWidget* dialog) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, &fileName] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files || !files->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            fileName = files->findChild<QLineEdit*>("fileNameEdit")->text();
            // Rejecting ends the blocked click on "...", and the callback goes on to read the
            // field while the parameters dialog is still open.
            files->reject();
        });
        timer->start();
        dialog->findChild<QPushButton*>("ChooseMapButton")->click();
        field = dialog->findChild<QLineEdit*>("MapField")->text();
        dialog->findChild<QPushButton*>("CancelButton")->click();
    });
    window->menuAction(CommandId::ProjectParameters)->trigger();
    EXPECT_EQ(fileName, "") << "the missing folder's name is not offered as the file";
    // With no map stored and the choice cancelled, the field holds just the folder prefix, a value
    // that yields no map line in settings.inc.
    EXPECT_EQ(field, "map\\");
}
