/*
 * Opens the main window in a fixed order and fills the caller's project data, with the tileset
 * alone deciding success.
 */
#include "shell/start_up.h"

#include "shell/control_font.h"
#include "shell/main_window.h"
#include "shell/prompter.h"
#include "view/view_texts.h"

std::unique_ptr<MainWindow> OpenMainWindow() {
    auto window = std::make_unique<MainWindow>();
    window->resize(800, 500);
    window->show();
    window->placeOnScreen();
    // Read after showing and placing, so the minimum is the size the window really has by then.
    window->setMinimumSize(window->size());
    SetDefaultControlFont();
    window->buildMenuBar();
    window->buildToolBar();
    window->buildKeys();
    return window;
}

bool ReadProjectFiles(ProjectSettings& settings, AttackTable& attacks, Tileset& tileset,
                      Prompter& prompter) {
    LoadProjectDatabase(settings, attacks);
    if (!LoadTileset(kTilesetPath, tileset)) {
        Notify(prompter, kTilesetFailedTitle, TilesetFailedText(kTilesetPath));
        return false;
    }
    return true;
}
