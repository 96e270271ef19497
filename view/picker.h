#pragma once

#include "view/canvas_event.h"
#include "view/editor.h"

#include <QPoint>
#include <QRect>

// The size of the picker: the tileset at three times its width and height.
QSize PickerSize(const Tileset& tileset);

// The part `rect` of the picker's picture, clipped to the picker: the tileset scaled by 3
// through pixel replication with the three-line box inside tile `boxTile`'s 24 x 24 square.
// It equals that part of the whole scaled image pixel for pixel; only `rect` is computed.
QImage RenderPickerRect(const Tileset& tileset, int32_t boxTile, const QRect& rect);

// What PickerCanvas shows now: a null image until the picker was first drawn.
QImage RenderShownPicker(const Editor& editor, const QRect& rect);

// Puts the picker's box on the selected tile. The first time after the workspace opened the
// whole picker is repainted, afterwards only the old and the new box.
void DrawTilePicker(Editor& editor);

// A left click on the picker selects the tile on the clicked row (y / 24), shows "Tile #"
// and the tile at 16 x 16 in the status bar and redraws the picker. Clicks below the last
// tile or above the picker (a release dragged off the canvas) select nothing.
void HandlePickerEvent(Editor& editor, CanvasEvent kind, QPoint position);

// The number of tiles the picker offers, a last partial tile included.
int TileCount(const Tileset& tileset);
