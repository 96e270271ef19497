#pragma once

#include "view/editor_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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
    int32_t repeatedAt(Cell origin, int32_t x, int32_t y) const {
        return at(Wrap(int64_t(x) - origin.x, columns), Wrap(int64_t(y) - origin.y, rows));
    }

  private:
    // offset modulo size, from 0 to size - 1 also for negative offsets.
    static int32_t Wrap(int64_t offset, int32_t size) {
        const int64_t rest = offset % size;
        return int32_t(rest < 0 ? rest + size : rest);
    }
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

    CellBox box() const {
        return CellBox(Cell{std::min(anchor.x, corner.x), std::min(anchor.y, corner.y)},
                       std::abs(anchor.x - corner.x) + 1, std::abs(anchor.y - corner.y) + 1);
    }
    bool oneCell() const { return anchor == corner; }
};

struct Stamping {
    Stamp stamp;
    StampCapture capture;

    // Back to the single selected tile.
    void drop() { stamp = Stamp{}; }
    // The cursor box the view shows on `cursorCell`: the captured rectangle while a capture
    // runs, the stamp's outline while one is held, otherwise the one cell.
    CellBox cursorBox(Cell cursorCell) const {
        if (capture.running)
            return capture.box();
        if (stamp.held())
            return CellBox(cursorCell, stamp.columns, stamp.rows);
        return CellBox(cursorCell);
    }
};
