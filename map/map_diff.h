#pragma once

#include "map/map_document.h"

#include <vector>

// What changed from one map to another. Cells are compared where both maps have them (the
// top-left corner they share); the cells only one of them has come with the change of size.

// Cells first to last of one row that changed, with their tiles before and after.
struct CellRun {
    int32_t row = 0;
    int32_t first = 0;
    int32_t last = 0;
    std::vector<int32_t> before;
    std::vector<int32_t> after;
};

struct MapDiff {
    bool nameChanged = false;
    bool sizeChanged = false;
    std::vector<CellRun> runs; // row by row, left to right; runs of one row never touch
    int64_t changedCells = 0;

    bool same() const { return !nameChanged && !sizeChanged && runs.empty(); }
};

MapDiff DiffMaps(const MapDocument& before, const MapDocument& after);
