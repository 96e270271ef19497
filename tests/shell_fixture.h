#pragma once

#include "map/map_dialog.h"
#include "shell/editor_shell.h"
#include "shell/main_window.h"
#include "shell/workspace.h"
#include "tests/test_support.h"

#include <QAction>
#include <optional>

// Answers the New map and Parameters dialogs from a script: a value is Ok with it, nullopt
// is Cancel.
struct ScriptedMapDialog {
    std::deque<std::optional<MapDialogValues>> replies;
    std::vector<std::pair<QString, MapDialogValues>> shown;
    MapDialogRunner runner();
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

    ScriptedPrompter prompter;
    ScriptedMapDialog dialogs;
    std::unique_ptr<EditorShell> shell;
    Editor* editor = nullptr;
    MainWindow* window = nullptr;
};
