#pragma once

#include "view/stamp_state.h"

#include <cstdint>

struct Editor;

// The stamp's gestures and painting; the stamp and the capture live in `Editor::stamping`.
//
// The right button outside a stroke, on a map cell. The press picks the cell's tile as
// always (the picker's box moves, the status fields stay) and starts a capture; moves with
// the button held stretch the captured rectangle, outlined by the cursor box.
void StartCapture(Editor& editor);
void StretchCapture(Editor& editor);
// Ends a running capture: a rectangle of more than one cell becomes the stamp and the status
// fields show its top-left tile; a one-cell gesture stays the pick it was, and the picker
// scrolls so that its box shows. Called when the right button goes up and wherever a stroke
// ends.
void EndCapture(Editor& editor);

// Pen with the stamp: the whole stamp with its top-left cell on `c`, clipped to the map, once
// each time the stroke reaches a new cell.
void StampPen(Editor& editor, Cell c);
// Fill with the stamp: the region of cells joined to `c` that hold c's tile takes the stamp
// repeated from the map's origin. A cell that a fill of this stroke already reached starts no
// new fill, so a drag across the stamped region does not spread it.
void StampFill(Editor& editor, Cell c);
// The tile the Square puts on cell (x, y): the selected tile, or the stamp repeated from the
// rectangle's anchor.
int32_t SquareTileAt(const Editor& editor, int32_t x, int32_t y);
// A stroke ended: the next one starts afresh.
void EndStampStroke(Editor& editor);
