#pragma once

#include "view/editor_state.h"

#include <cstdint>
#include <vector>

// Calls fill(x, y) once for every cell joined to `start` by edge-sharing cells for which
// fillable(x, y) holds, start included when it does; fill must leave its cell no longer
// fillable. Works through whole runs of a row at a time and keeps one cell of every run it
// meets in the rows above and below in a work list, so any region size is safe.
template <class Fillable, class Fill> void FillRegion(Cell start, Fillable fillable, Fill fill) {
    std::vector<Cell> pending{start};
    while (!pending.empty()) {
        const Cell seed = pending.back();
        pending.pop_back();
        if (!fillable(seed.x, seed.y))
            continue;
        int32_t left = seed.x, right = seed.x;
        while (fillable(left - 1, seed.y))
            --left;
        while (fillable(right + 1, seed.y))
            ++right;
        for (int32_t x = left; x <= right; ++x)
            fill(x, seed.y);
        for (const int32_t row : {seed.y - 1, seed.y + 1}) {
            bool inRun = false;
            for (int32_t x = left; x <= right; ++x) {
                const bool open = fillable(x, row);
                if (open && !inRun)
                    pending.push_back({x, row});
                inRun = open;
            }
        }
    }
}
