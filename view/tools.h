#pragma once

#include "view/canvas_event.h"
#include "view/editor.h"

#include <QPoint>

// Turns an event of MapCanvas (position relative to the canvas, possibly outside it while a
// button is held) into a cell and hands it to the chosen tool of the editor's ToolBox (press,
// move, release) or to the right button's capture, and writes the position text. Returns false
// for a hover move that stays inside the cell whose position the status bar shows: it changes
// nothing, asks for no repaint and writes no text.
bool HandleMapCanvasEvent(Editor& editor, CanvasEvent kind, QPoint position);
// The status bar may no longer show the last position text (the pointer came back without a
// move, a new bar): the next move on the map writes it again.
void ForgetShownPosition(Editor& editor);

// Ends a stroke: the chosen tool ends it (a Square stroke commits the rectangle last shown),
// the others forget theirs. What the stroke changed
// becomes one step of the undo history.
void EndStroke(Editor& editor);

// The Fill's fill (view/fill_tool.cpp): changes every cell joined to (x, y) by edge-sharing
// cells holding targetTile to newTile. Keeps its pending cells in a work list, so any region
// size is safe.
void FloodFill(Editor& editor, int32_t x, int32_t y, int32_t newTile, int32_t targetTile);

// "town(3, 12)": the map's name and a cell.
QString PositionText(const QByteArray& name, Cell cell);

// ---- undo and redo of map edits, over the editor's EditHistory -------------------------

// Undoes the last edit, or redoes the last undone one: the cells are written into the map,
// drawn and repainted as the tools do, then the pointer at `pointer` (relative to MapCanvas) is
// handled as a pointer move. The map is then Saved exactly when its cells are those last saved
// or opened, else Unsaved. Nothing happens while a stroke is in progress, without a map or with
// nothing to undo or redo; returns whether a step was taken.
bool UndoEdit(Editor& editor, QPoint pointer);
bool RedoEdit(Editor& editor, QPoint pointer);

// Starts the history afresh for the map now open: a Saved map's cells are those of its file.
// Without a map the history is empty.
void ResetHistory(Editor& editor);

// After a command or event: a map that has become Saved (it was just written) equals its file
// from now on.
void NoteSavedState(Editor& editor);
