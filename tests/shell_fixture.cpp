/*
 * Runs a real EditorShell in a temporary project, with scripted replies in place of its dialogs.
 * Tests queue replies, trigger commands through the window's actions and let Settle process the
 * events that follow. TearDown fails a test that leaves replies unused.
 */
#include "tests/shell_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>

bool ScriptedDialogs::mapDialog(QWidget*, const QString& title, const MapDialogValues& initial,
                                const std::function<void(const MapDialogValues&)>& onOk) {
    // Recorded before the reply is looked up, so unexpected and cancelled dialogs are listed too.
    shown.emplace_back(title, initial);
    if (replies.empty()) {
        ADD_FAILURE() << "unexpected map dialog " << title.toStdString();
        return false;
    }
    // Copied because pop_front destroys the element. An empty optional stands for Cancel: `onOk`
    // is not called.
    const std::optional<MapDialogValues> reply = replies.front();
    replies.pop_front();
    if (!reply)
        return false;
    onOk(*reply);
    return true;
}

bool ScriptedDialogs::projectParameters(QWidget* parent, ProjectSettings& settings,
                                        const MapFileChooser& chooseMap, const ProjectNotifier&) {
    projectCalls.push_back({"parameters", parent, settings});
    return parameters ? parameters(settings, chooseMap) : false;
}

void ScriptedDialogs::creatureList(QWidget* parent) {
    projectCalls.push_back({"creatures", parent, {}});
}

void ScriptedDialogs::attackList(QWidget* parent) {
    projectCalls.push_back({"attacks", parent, {}});
}

void ShellTest::SetUp() {
    InTempDir::SetUp();
    QDir().mkpath(QStringLiteral("tiles"));
    QDir().mkpath(QStringLiteral("map"));
    // A failed ASSERT here skips the test body, but TearDown still runs.
    ASSERT_TRUE(MakeTilesetImage(8).save(QStringLiteral("tiles/tiles.bmp"), "BMP"));
    shell = std::make_unique<EditorShell>(Prompts(), dialogs);
    ASSERT_TRUE(shell->StartUp());
    editor = &shell->editor();
    window = shell->mainWindow();
    Settle();
}

void ShellTest::TearDown() {
    // The shell goes first, so anything it asks while closing can still use up a scripted answer
    // before the checks.
    shell.reset();
    EXPECT_TRUE(prompter.answers.empty()) << "unused answers";
    EXPECT_TRUE(dialogs.replies.empty()) << "unused dialog replies";
    InTempDir::TearDown();
}

void ShellTest::Menu(CommandId id) {
    // QAction ignores a trigger while disabled, so nothing happens then.
    window->menuAction(id)->trigger();
}

void ShellTest::Button(CommandId id) {
    window->toolbarAction(id)->trigger();
}

void ShellTest::NewMap(const QByteArray& name, int width, int height) {
    // Queued first, because the dialog takes its reply while the command runs.
    dialogs.replies.push_back(MapDialogValues{name, width, height});
    Menu(CommandId::New);
    Settle();
}

bool ShellTest::Enabled(CommandId id) const {
    const bool menu = window->menuAction(id)->isEnabled();
    // A command may have no toolbar button; Button and Pressed need one.
    if (QAction* button = window->toolbarAction(id)) {
        EXPECT_EQ(button->isEnabled(), menu) << "menu item and button disagree on " << int(id);
    }
    return menu;
}

bool ShellTest::Pressed(CommandId id) const {
    return window->toolbarAction(id)->isChecked();
}

void ShellTest::Settle() {
    // Handling events can post new ones, hence several rounds.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Reads the pixels from the window on screen instead of rendering the widget anew. `rect` is in
// the widget's coordinates.
QImage ShellTest::Flushed(const QWidget* widget, const QRect& rect) const {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(QRect(widget->mapTo(window, rect.topLeft()), rect.size()));
}
