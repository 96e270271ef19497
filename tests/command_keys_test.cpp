/*
 * Drives the editor's command shortcuts through a real, active main window and checks what each
 * one changes: editor state, menu and button state, dialogs shown and files in the map folder.
 * Dialogs never wait for a user, because replies and file paths are queued before the command that
 * asks for them. One test runs a table of keys, each against a freshly built shell; others press
 * the keys with no map open and under a modal box. The last compares the enabled rule with the
 * menus in three document states.
 */
#include "map/map_texts.h"
#include "shell/command_keys.h"
#include "shell/main_window.h"
#include "tests/shell_fixture.h"
#include "view/map_canvas.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// The commands' keys pressed on the real main window, as the user presses them.
class CommandKeysTest : public ShellTest {
  protected:
    // Activation arrives asynchronously from the window system, so it is waited for before a test
    // sends its first key.
    void SetUp() override {
        ShellTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void Key(QKeySequence keys) {
        QTest::keySequence(window, keys);
        Settle();
    }
    // Opens a 12 x 8 map whose cells are all 1. The path is queued before the command runs, since
    // Open asks for it at once. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void OpenFile() {
        WriteAll("map/start.map", MapFileBytes("start", 12, 8, [](int32_t, int32_t) { return 1; }));
        prompter.files.push_back(path("map/start.map"));
        Menu(CommandId::Open);
        ASSERT_EQ(editor->docState, DocumentState::Saved);
    }
    // Pixel (4, 4) lies in the first 8 x 8 cell, so pressing and releasing there puts tile 3 at
    // cell (0, 0) alone. The Ctrl+S case counts on exactly that change.
    void Paint() {
        editor->state.selectedTile = 3;
        shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(4, 4));
        shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(4, 4));
        shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(4, 4));
    }
};

QKeySequence Ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}

} // namespace

TEST_F(CommandKeysTest, EachKeyChoosesItsCommandWhileItIsEnabled) {
    enum class Start { NoMap, NewMap, OpenedMap, PaintedMap };
    struct Case {
        const char* what;
        QKeySequence keys;
        Start start;
        std::function<void()> expect;
    };
    // The emptiness check must come first: back() on an empty list is undefined, and the ASSERT
    // returns from the lambda before reaching it.
    const auto lastShown = [this](const char* kind, const QString& title) {
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown.back().kind, kind);
        EXPECT_EQ(prompter.shown.back().title, title);
    };
    // The checks read editor, shell and window when they are called, not when the table is built,
    // so they see the shell made for their own case.
    const Case cases[] = {
        {"Ctrl+N New", Ctrl(Qt::Key_N), Start::NoMap,
         [&] {
             ASSERT_EQ(dialogs.shown.size(), 1u);
             EXPECT_EQ(dialogs.shown[0].first, kNewMapTitle);
         }},
        {"Ctrl+O Open", Ctrl(Qt::Key_O), Start::NoMap, [&] { lastShown("open", kOpenMapTitle); }},
        {"Ctrl+S Save", Ctrl(Qt::Key_S), Start::PaintedMap,
         [&] {
             EXPECT_EQ(ReadAll("map/start.map"),
                       MapFileBytes("start", 12, 8,
                                    [](int32_t x, int32_t y) { return x == 0 && y == 0 ? 3 : 1; }));
             // Save being disabled again shows that the document counts as saved, not just that a
             // file was written.
             EXPECT_FALSE(Enabled(CommandId::Save));
         }},
        {"Ctrl+Shift+S Save as", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), Start::NewMap,
         [&] { lastShown("save", kSaveMapTitle); }},
        {"Ctrl+E Export", Ctrl(Qt::Key_E), Start::NewMap,
         [&] { EXPECT_TRUE(QFileInfo::exists("map/town.z80")); }},
        {"Ctrl+W Close", Ctrl(Qt::Key_W), Start::OpenedMap,
         [&] { EXPECT_EQ(editor->docState, DocumentState::NoMap); }},
        {"Ctrl+Q Quit", Ctrl(Qt::Key_Q), Start::NoMap,
         [&] { EXPECT_TRUE(shell->quitRequested()); }},
        {"P Pen", QKeySequence(Qt::Key_P), Start::NewMap,
         [&] {
             EXPECT_EQ(editor->state.currentTool, ToolKind::Pen);
             EXPECT_TRUE(Pressed(CommandId::Pen));
             EXPECT_FALSE(Pressed(CommandId::Fill));
         }},
        {"R Square", QKeySequence(Qt::Key_R), Start::NewMap,
         [&] {
             EXPECT_EQ(editor->state.currentTool, ToolKind::Square);
             EXPECT_TRUE(Pressed(CommandId::Square));
         }},
        {"F Fill", QKeySequence(Qt::Key_F), Start::OpenedMap,
         [&] {
             // F starts from the opened map, where Square is the tool; a new map here already has
             // Fill, and the key would change nothing.
             EXPECT_EQ(editor->state.currentTool, ToolKind::Fill);
             EXPECT_TRUE(Pressed(CommandId::Fill));
         }},
        {"1 Zoom*1", QKeySequence(Qt::Key_1), Start::NewMap,
         [&] {
             EXPECT_EQ(editor->state.zoom, 1);
             EXPECT_TRUE(Pressed(CommandId::Zoom1));
             EXPECT_FALSE(Pressed(CommandId::Zoom3));
         }},
        {"2 Zoom*2", QKeySequence(Qt::Key_2), Start::NewMap,
         [&] {
             EXPECT_EQ(editor->state.zoom, 2);
             // 12 x 8 cells of 8 pixels at zoom 2: 12 * 8 * 2 = 192 wide, 8 * 8 * 2 = 128 high.
             // Zoom 3 gives 288 x 192.
             EXPECT_EQ(shell->workspace()->mapCanvas()->size(), QSize(192, 128));
         }},
        {"3 Zoom*3", QKeySequence(Qt::Key_3), Start::OpenedMap,
         [&] { EXPECT_EQ(shell->workspace()->mapCanvas()->size(), QSize(288, 192)); }},
        {"G Grid", QKeySequence(Qt::Key_G), Start::NewMap,
         [&] {
             EXPECT_EQ(editor->state.gridVisible, 1);
             EXPECT_TRUE(Pressed(CommandId::Grid));
             EXPECT_TRUE(window->menuAction(CommandId::Grid)->isChecked());
         }},
        // A command that is disabled: the key does nothing either.
        {"Ctrl+S on a saved map", Ctrl(Qt::Key_S), Start::OpenedMap,
         [&] { EXPECT_FALSE(QFileInfo::exists("map/start.map")) << "nothing was written"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new shell for each case keeps a tool, zoom or open map from leaking into the next one.
        shell.reset();
        prompter = ScriptedPrompter{};
        dialogs.shown.clear();
        QDir(QStringLiteral("map")).removeRecursively();
        QDir().mkpath(QStringLiteral("map"));
        shell = std::make_unique<EditorShell>(Prompts(), dialogs);
        ASSERT_TRUE(shell->StartUp());
        // Both pointers lead into the shell destroyed above, so they must be taken again from the
        // new one.
        editor = &shell->editor();
        window = shell->mainWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        if (c.start == Start::NewMap) {
            NewMap();
            // Square, Fill and Zoom*3 chosen first, so that each key has something to change.
            Menu(CommandId::Fill);
            Menu(CommandId::Zoom3);
        } else if (c.start != Start::NoMap) {
            OpenFile();
            Menu(CommandId::Square);
            if (c.start == Start::PaintedMap)
                Paint();
        }
        // With the file gone, a Save that ran by mistake would create it again and be noticed. The
        // painted-map case keeps its file.
        if (c.keys == Ctrl(Qt::Key_S) && c.start == Start::OpenedMap)
            QFile::remove("map/start.map");
        // Preparing the map showed dialogs of its own; they are forgotten so that the check sees
        // only what the key brings up.
        dialogs.shown.clear();
        prompter.shown.clear();
        // The New map dialog takes its reply while the key is being handled, so one must be
        // waiting. An empty reply carries no map values.
        if (c.keys == Ctrl(Qt::Key_N))
            dialogs.replies.push_back(std::nullopt);
        Key(c.keys);
        c.expect();
    }
}

TEST_F(CommandKeysTest, WithoutAMapTheMapCommandsKeysDoNothing) {
    for (const CommandKey& key : CommandKeys()) {
        // A command that works without a map, as New does, would show a dialog here and fail the
        // checks below.
        if (FindCommand(key.id).enabledWhen == EnabledWhen::Always)
            continue;
        SCOPED_TRACE(key.keys.toString().toStdString());
        Key(key.keys);
        EXPECT_EQ(editor->docState, DocumentState::NoMap);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_TRUE(dialogs.shown.empty());
        // Zoom is 0 only while no map is open; a new map starts at 1, so a zoom key that got
        // through would show.
        EXPECT_EQ(editor->state.zoom, 0);
        EXPECT_EQ(editor->state.gridVisible, 0);
    }
    EXPECT_TRUE(QDir(QStringLiteral("map")).isEmpty());
}

namespace {

// The About box as a real modal window over the main window, with every command's key pressed
// on the main window while it is open.
class BoxPrompter : public ScriptedPrompter {
  public:
    bool boxWasOpen = false;
    Answer message(const QString& title, const QString& text, Buttons buttons) override {
        QDialog box(owner);
        box.setModal(true);
        // exec() blocks until the box closes, so the key presses are scheduled beforehand and run
        // inside its event loop.
        QTimer::singleShot(0, &box, [&] {
            // Recorded so that the test can't pass merely because no modal box was up when the
            // keys were sent.
            boxWasOpen = QApplication::activeModalWidget() == &box;
            for (const CommandKey& key : CommandKeys())
                QTest::keySequence(owner, key.keys);
            // Events still queued by the keys are handled while the box is open, rather than after
            // it has closed.
            QCoreApplication::processEvents();
            box.reject();
        });
        box.exec();
        return ScriptedPrompter::message(title, text, buttons);
    }
};

class KeysUnderABoxTest : public CommandKeysTest {
  protected:
    // The shell is built with this prompter, so the test must look at boxes.shown and not at the
    // inherited prompter.
    Prompter& Prompts() override { return boxes; }
    BoxPrompter boxes;
};

} // namespace

TEST_F(KeysUnderABoxTest, KeysDoNothingWhileADialogIsOpen) {
    dialogs.replies.push_back(MapDialogValues{"town", 12, 8});
    Menu(CommandId::New);
    Settle();
    ASSERT_EQ(editor->docState, DocumentState::Unsaved);
    Menu(CommandId::About);
    Settle();
    EXPECT_TRUE(boxes.boxWasOpen);
    ASSERT_EQ(boxes.shown.size(), 1u) << "only the About box: no Open or Save as dialog";
    // The one dialog counted is from the New command chosen above.
    EXPECT_EQ(dialogs.shown.size(), 1u) << "no second New map dialog";
    EXPECT_EQ(editor->docState, DocumentState::Unsaved);
    EXPECT_EQ(editor->state.currentTool, ToolKind::Pen);
    EXPECT_EQ(editor->state.zoom, 1);
    EXPECT_EQ(editor->state.gridVisible, 0);
    EXPECT_FALSE(shell->quitRequested());
    EXPECT_TRUE(QDir(QStringLiteral("map")).isEmpty()) << "nothing exported or saved";
    // Once the box is closed, the keys work again.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A key that works now shows that the box was what held the keys back.
    QTest::keySequence(window, QKeySequence(Qt::Key_G));
    Settle();
    EXPECT_EQ(editor->state.gridVisible, 1);
}

TEST_F(CommandKeysTest, TheEnabledRuleIsWhatTheMenusShowAndNoItemShowsAKey) {
    const auto expectRule = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const CommandInfo& c : Commands())
            EXPECT_EQ(Enabled(c.id), CommandEnabledIn(c.id, editor->docState)) << c.label;
    };
    expectRule("no map");
    NewMap();
    expectRule("a new map");
    // The new map has no file yet, so Save asks for one and needs this path waiting.
    prompter.files.push_back(path("map/town.map"));
    Menu(CommandId::Save);
    ASSERT_EQ(editor->docState, DocumentState::Saved);
    expectRule("a saved map");
    for (const QAction* action : window->findChildren<QAction*>()) {
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        // Qt menus draw text after a tab in the shortcut column, so a key could show there even
        // with no shortcut set.
        EXPECT_FALSE(action->text().contains(QLatin1Char('\t'))) << action->text().toStdString();
    }
}
