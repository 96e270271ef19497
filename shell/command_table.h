#pragma once

#include "shell/commands.h"
#include "view/editor.h"

#include <functional>

class Dialogs;
class DocumentFlow;
class MainWindow;
class MapFrame;
class Prompter;
struct ProjectSettings;

// What the commands act on: the editor, the windows and boxes they open, and the shell's
// rooms that carry them out.
struct CommandContext {
    Editor& editor;
    Prompter& prompter;
    Dialogs& dialogs;
    MainWindow& window;
    DocumentFlow& documents;
    MapFrame& frame;
    ProjectSettings& projectSettings;
    std::function<void()> quit; // quitting is requested; the loop ends once idle
};

// One row of the command table: a command and the function that carries it out. When it can
// be chosen is its enabled rule in the command set (commands.h).
struct CommandAction {
    CommandId id;
    void (*run)(CommandContext& context);
};

// Every command, in the order of the command set.
const std::vector<CommandAction>& CommandActions();

// Carries out a command chosen from its menu item, its toolbar button or its key.
void RunCommand(CommandId id, CommandContext& context);
