#pragma once

class QWidget;

// The attack list: its columns over an empty list, in a window titled "Zorviks editor" like
// the creature list. Runs over `mainWindow` until the user closes it; see RunListWindow.
void RunAttackListWindow(QWidget* mainWindow);
