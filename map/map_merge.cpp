#include "map/map_merge.h"

#include <algorithm>
#include <utility>

namespace {

// The merge of one value that each side may have changed from the base. Sets `conflict`
// when both changed it differently; the result is then the side `resolve` names.
template <typename T>
T MergeValue(const T& base, const T& ours, const T& theirs, MergeResolve resolve, bool& conflict) {
    conflict = false;
    if (ours == base)
        return theirs;
    if (theirs == base || theirs == ours)
        return ours;
    conflict = true;
    return resolve == MergeResolve::Theirs ? theirs : ours;
}

// A side's tile at (x, y): its own where it has the cell, else the base's as a resize
// gives it (the base's tile inside the base, 0 past it).
int32_t SideTile(const MapDocument& side, int32_t baseTile, int32_t x, int32_t y) {
    return side.contains(x, y) ? side.tiles.at(x, y) : baseTile;
}

} // namespace

MapMerge MergeMaps(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                   MergeResolve resolve) {
    MapMerge merge;
    const QByteArray name =
        MergeValue(base.name, ours.name, theirs.name, resolve, merge.nameConflict);
    const auto size =
        MergeValue(std::pair(base.width, base.height), std::pair(ours.width, ours.height),
                   std::pair(theirs.width, theirs.height), resolve, merge.sizeConflict);
    ResetMapDocument(merge.result, name, size.first, size.second);
    MapDocument& result = merge.result;
    // Column by column, as the grids hold their cells; the conflicts are then put in rows.
    for (int32_t x = 0; x < result.width; ++x) {
        for (int32_t y = 0; y < result.height; ++y) {
            const int32_t was = base.tiles.valueOrZero(x, y);
            const int32_t our = SideTile(ours, was, x, y);
            const int32_t their = SideTile(theirs, was, x, y);
            bool conflict = false;
            result.tiles.at(x, y) = MergeValue(was, our, their, resolve, conflict);
            if (conflict)
                merge.cells.push_back({x, y, was, our, their});
        }
    }
    std::stable_sort(merge.cells.begin(), merge.cells.end(),
                     [](const CellConflict& a, const CellConflict& b) { return a.y < b.y; });
    return merge;
}
