#pragma once

#include "view/canvas_event.h"
#include "view/editor.h"

#include <QPoint>
#include <QRect>

// The size of the picker: the tileset at three times its width and height.
QSize PickerSize(const Tileset& tileset);

// The 24 x 24 square of tile t in the picker, or an empty rectangle when it lies outside.
QRect TileSquare(const Tileset& tileset, int32_t t);

// The part `rect` of the picker's picture, clipped to the picker: the tileset scaled by 3
// through pixel replication with the three-line box inside tile `boxTile`'s 24 x 24 square.
// It equals that part of the whole scaled image pixel for pixel; only `rect` is computed.
QImage RenderPickerRect(const Tileset& tileset, int32_t boxTile, const QRect& rect);

// What PickerCanvas shows now: a null image until the picker was first drawn.
QImage RenderShownPicker(const Editor& editor, const QRect& rect);

// Puts the picker's box on the selected tile. The first time after the workspace opened the
// whole picker is repainted, afterwards only the old and the new box.
void DrawTilePicker(Editor& editor);

// Status fields 0 and 1: "Tile #" and t's number, and the tile at 16 x 16 when the tileset
// has it (otherwise field 1 keeps its picture).
void ShowStatusTile(Editor& editor, int32_t t);
// Field 1 drawn again from the tileset for the tile it shows, after the tileset changed; a
// tile the tileset no longer has keeps its picture.
void RedrawStatusTile(Editor& editor);

// A left click on the picker selects the tile on the clicked row (y / 24), shows "Tile #"
// and the tile at 16 x 16 in the status bar and redraws the picker; a stamp held is dropped.
// Clicks below the last tile or above the picker (a release dragged off the canvas) select
// nothing.
void HandlePickerEvent(Editor& editor, CanvasEvent kind, QPoint position);

// The number of tiles the picker offers, a last partial tile included.
int TileCount(const Tileset& tileset);
