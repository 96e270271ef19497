#pragma once

#include "project/project_database.h"
#include "view/tileset.h"

#include <memory>

class MainWindow;
class Prompter;

// The start-up's steps before the main loop.

// Opens the main window: 800 x 500 of client area placed on the screen, shown at once, no
// smaller than that; then the default control font, the menu bar, the toolbar and the keys.
std::unique_ptr<MainWindow> OpenMainWindow();

// Reads the project database (created with its defaults when missing; its failures are
// silent), then the tileset. False after the tileset's failure was shown.
bool ReadProjectFiles(ProjectSettings& settings, AttackTable& attacks, Tileset& tileset,
                      Prompter& prompter);
