#pragma once

#include "view/editor_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Editor;

// A rectangle of map cells captured with the right button. While a stamp is held the Pen
// paints it whole, the Square and the Fill repeat it; a click in the picker or a one-cell
// right pick goes back to the single selected tile.
struct Stamp {
    int32_t columns = 0; // 0 x 0: no stamp
    int32_t rows = 0;
    std::vector<int32_t> tiles; // column first, as in Grid

    bool held() const { return columns > 0 && rows > 0; }
    int32_t at(int32_t x, int32_t y) const { return tiles[size_t(x) * size_t(rows) + size_t(y)]; }
    // The tile that the stamp, repeated across the map with its top-left cell on `origin`,
    // puts on cell (x, y).
    int32_t repeatedAt(Cell origin, int32_t x, int32_t y) const;
};

// A right-button gesture on the map outside a stroke: from the cell pressed to the cell under
// the pointer. While the rectangle is one cell that cell's tile is picked, as a right click
// picks; once it is larger the pick is taken back and the rectangle becomes the stamp when the
// gesture ends.
struct StampCapture {
    bool running = false;
    Cell anchor;
    Cell corner;
    int32_t tileBefore = 0; // the selected tile before the press picked one

    CellBox box() const;
    bool oneCell() const { return anchor == corner; }
};

// What a stroke with a stamp has done so far: the cell the Pen last painted it at, and the
// cells its fills reached (a cell marked with a number above `strokeStart` was reached in this
// stroke, one marked `generation` by the fill running now).
struct StampStroke {
    Cell lastPen{-2, -2};
    std::vector<uint32_t> marks;
    uint32_t generation = 0;
    uint32_t strokeStart = 0;
};

struct Stamping {
    Stamp stamp;
    StampCapture capture;
    StampStroke stroke;
};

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

// Back to the single selected tile.
void DropStamp(Editor& editor);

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

// The cursor box the view shows on `cursorCell`: the captured rectangle while a capture runs,
// the stamp's outline while one is held, otherwise the one cell.
CellBox CursorBoxOf(const Editor& editor);
