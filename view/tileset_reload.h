#pragma once

#include <QString>

struct Editor;

// Whether the tileset may be read again now: not while a stroke or a right-button drag on
// the map runs, whose cells would change their picture under the pointer.
bool CanReloadTileset(const Editor& editor);

// Reads the tileset at `path` again. A bitmap that cannot be read (missing, still being
// written, damaged) changes nothing: false, with the reason in `error`. Otherwise the editor
// takes the new tileset and, while a map is open, LayerImage is drawn afresh from it (a cell
// whose tile the new tileset lacks is drawn as such cells always are), the view repainted,
// the picker takes its new size and is repainted whole, and the status bar's tile picture is
// drawn from the new tileset. The same pixels as before redraw nothing.
bool ReloadTileset(Editor& editor, const QString& path, QString* error = nullptr);
