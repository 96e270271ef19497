#pragma once

#include "view/canvas_event.h"
#include "view/editor.h"

#include <QPoint>

// PickerImage: the tileset scaled by 3 through pixel replication.
QImage ScaleByReplication(const QImage& image, int factor);

// Redraws the picker: the scaled tileset and the three-line box around the selected tile.
void DrawTilePicker(Editor& editor);

// A left click on the picker selects the tile on the clicked row (y / 24), shows "Tile #"
// and the tile at 16 x 16 in the status bar and redraws the picker. Clicks below the last
// tile or above the picker (a release dragged off the canvas) select nothing.
void HandlePickerEvent(Editor& editor, CanvasEvent kind, QPoint position);

// The number of tiles the picker offers, a last partial tile included.
int TileCount(const Tileset& tileset);
