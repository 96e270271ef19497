#pragma once

#include "shell/commands.h"

#include <QKeySequence>
#include <functional>
#include <vector>

class QWidget;

// The keys of the commands: each one stands for its command as the menu item and the toolbar
// button do. The menu items show none of them.
struct CommandKey {
    QKeySequence keys;
    CommandId id;
};
const std::vector<CommandKey>& CommandKeys();

// Installs the keys on `window`, wherever the keyboard focus is in it; each press calls
// `choose` with its command. `choose` decides whether the command may run now.
void InstallCommandKeys(QWidget& window, const std::function<void(CommandId)>& choose);
