#pragma once

#include "shell/commands.h"
#include "view/editor.h"

class MainWindow;
class MapNavigation;
class Workspace;

// The open map's place in the main window: the workspace built for a map and removed with it,
// the map commands enabled exactly while it stands, and the commands that change how the map
// is shown (Pen, Square, Fill, the zooms and Grid) with their pressed buttons.
class MapFrame {
  public:
    MapFrame(MainWindow& window, Workspace& workspace, Editor& editor);

    // The hand navigation of the map, attached to every map area built from now on.
    void setNavigation(MapNavigation* navigation) { navigation_ = navigation; }

    // Builds the workspace for the map just made or read, and draws the picker and the map.
    void show();
    // The status bar and the areas for the map, the map commands but Save enabled, Pen and
    // Zoom*1 pressed, the grid off, the history emptied. Replaces a workspace still open.
    void open();
    // Removes the workspace and disables the map commands; no map is open afterwards.
    void close();
    void layout();

    void chooseTool(CommandId id);
    void chooseZoom(CommandId id);
    // The zoom as the Zoom commands set it (1, 2 or 3), for the wheel; nothing without a map.
    void zoomTo(int zoom);
    void toggleGrid();
    // A canvas under the resting pointer counts as entered (the window opened with its map,
    // became active again, or came back from a dialog): the next press paints.
    void enterUnderPointer();

  private:
    MainWindow& window_;
    Workspace& workspace_;
    Editor& editor_;
    MapNavigation* navigation_ = nullptr; // owned by the shell
};
