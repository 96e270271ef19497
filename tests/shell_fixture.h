#pragma once

#include "map/map_dialog.h"
#include "shell/dialogs.h"
#include "shell/editor_shell.h"
#include "shell/main_window.h"
#include "shell/workspace.h"
#include "tests/test_support.h"

#include <QAction>
#include <optional>

// Answers the windows a command opens from a script. The New map and Parameters dialogs: a
// value is Ok with it, nullopt is Cancel.
class ScriptedDialogs : public Dialogs {
  public:
    std::deque<std::optional<MapDialogValues>> replies;
    std::vector<std::pair<QString, MapDialogValues>> shown;

    bool mapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                   const std::function<void(const MapDialogValues&)>& onOk) override;

    // Project parameters and the two lists: every call, with its parent. `parameters` plays
    // the user of Project parameters (none: Cancel at once).
    struct ProjectCall {
        QString window; // "parameters", "creatures" or "attacks"
        QWidget* parent = nullptr;
        ProjectSettings settings; // what Project parameters was opened with
    };
    std::vector<ProjectCall> projectCalls;
    std::function<bool(ProjectSettings&, const MapFileChooser&)> parameters;

    bool projectParameters(QWidget* parent, ProjectSettings& settings,
                           const MapFileChooser& chooseMap, const ProjectNotifier& notify) override;
    void creatureList(QWidget* parent) override;
    void attackList(QWidget* parent) override;
};

// The editor started in a temporary working directory with a tileset and a map folder.
class ShellTest : public InTempDir {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Chooses a command as the user would: its menu item, or its toolbar button.
    void Menu(CommandId id);
    void Button(CommandId id);
    // A new map through the New command, answered Ok with the given values.
    void NewMap(const QByteArray& name = "town", int width = 12, int height = 8);
    bool Enabled(CommandId id) const;
    bool Pressed(CommandId id) const;
    void Settle();
    // What the main window flushed last where `widget`'s rectangle `rect` shows in it.
    QImage Flushed(const QWidget* widget, const QRect& rect) const;
    // What answers the shell's boxes and file dialogs: the script, unless a test brings its own.
    virtual Prompter& Prompts() { return prompter; }

    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    std::unique_ptr<EditorShell> shell;
    Editor* editor = nullptr;
    MainWindow* window = nullptr;
};
