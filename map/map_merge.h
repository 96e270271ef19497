#pragma once

#include "map/map_document.h"

#include <vector>

// A three-way merge of two edits of one map, cell by cell.
//
// - The name and the size: changed on one side only, that side's is taken; changed alike on
//   both, it is taken; changed differently, it is a conflict.
// - The result's cells: each side is its own resize of the base plus its cell edits. A resize
//   keeps the top-left corner, so a cell of the base inside a side's size holds the base's
//   tile there unless that side painted it, and a cell past the base holds tile 0 unless that
//   side painted it. A side that doesn't have a cell of the result (it is past that side's
//   size) left it as the base had it. A cell changed on one side takes that side's tile;
//   changed alike on both, that tile; changed differently, it is a conflict. Cells past the
//   result's size are dropped, as a resize drops them.
// - A conflict takes the side `resolve` names: ours unless it is Theirs.

enum class MergeResolve { Ours, Theirs };

struct CellConflict {
    int32_t x = 0;
    int32_t y = 0;
    int32_t base = 0; // 0 in a merge without base
    int32_t ours = 0;
    int32_t theirs = 0;
};

struct MapMerge {
    MapDocument result; // name, size and tiles; zero scratch grids, no file path
    bool nameConflict = false;
    bool sizeConflict = false;
    std::vector<CellConflict> cells; // row by row, left to right
    bool withBase = true;

    bool clean() const { return !nameConflict && !sizeConflict && cells.empty(); }
};

MapMerge MergeMaps(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                   MergeResolve resolve = MergeResolve::Ours);

// Two maps with no common version (git's add/add: both sides added the map): as if each had
// changed everything. What both hold alike is taken and every difference of name, size or
// cell is a conflict; a cell that only one side has (past the other's size) is that side's.
MapMerge MergeMapsWithoutBase(const MapDocument& ours, const MapDocument& theirs,
                              MergeResolve resolve = MergeResolve::Ours);
