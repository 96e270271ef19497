#include "map/map_merge.h"

#include <algorithm>
#include <utility>

namespace {

// The merge of one value that each side may have changed from the base; without a base
// (nullptr) both count as changed. Sets `conflict` when both changed it differently; the
// result is then the side `resolve` names.
template <typename T>
T MergeValue(const T* base, const T& ours, const T& theirs, MergeResolve resolve, bool& conflict) {
    conflict = false;
    if (base && ours == *base)
        return theirs;
    if ((base && theirs == *base) || theirs == ours)
        return ours;
    conflict = true;
    return resolve == MergeResolve::Theirs ? theirs : ours;
}

MapMerge Merge(const MapDocument* base, const MapDocument& ours, const MapDocument& theirs,
               MergeResolve resolve) {
    MapMerge merge;
    merge.withBase = base != nullptr;
    const QByteArray name = MergeValue(base ? &base->name : nullptr, ours.name, theirs.name,
                                       resolve, merge.nameConflict);
    const auto baseSize = base ? std::pair(base->width, base->height) : std::pair(0, 0);
    const auto size =
        MergeValue(base ? &baseSize : nullptr, std::pair(ours.width, ours.height),
                   std::pair(theirs.width, theirs.height), resolve, merge.sizeConflict);
    ResetMapDocument(merge.result, name, size.first, size.second);
    MapDocument& result = merge.result;
    // Column by column, as the grids hold their cells; the conflicts are then put in rows.
    for (int32_t x = 0; x < result.width; ++x) {
        for (int32_t y = 0; y < result.height; ++y) {
            // What a resize of the base holds here (its tile, or 0 past it), and each side's
            // tile: a side without this cell left it as the base had it. Without a base, a
            // cell only one side has is that side's.
            const int32_t was = base ? base->tiles.valueOrZero(x, y) : 0;
            const bool hasOurs = ours.contains(x, y);
            const bool hasTheirs = theirs.contains(x, y);
            const int32_t our = hasOurs ? ours.tiles.at(x, y) : was;
            const int32_t their = hasTheirs ? theirs.tiles.at(x, y) : was;
            bool conflict = false;
            if (base || (hasOurs && hasTheirs))
                result.tiles.at(x, y) =
                    MergeValue(base ? &was : nullptr, our, their, resolve, conflict);
            else
                result.tiles.at(x, y) = hasOurs ? our : their;
            if (conflict)
                merge.cells.push_back({x, y, was, our, their});
        }
    }
    std::stable_sort(merge.cells.begin(), merge.cells.end(),
                     [](const CellConflict& a, const CellConflict& b) { return a.y < b.y; });
    return merge;
}

} // namespace

MapMerge MergeMaps(const MapDocument& base, const MapDocument& ours, const MapDocument& theirs,
                   MergeResolve resolve) {
    return Merge(&base, ours, theirs, resolve);
}

MapMerge MergeMapsWithoutBase(const MapDocument& ours, const MapDocument& theirs,
                              MergeResolve resolve) {
    return Merge(nullptr, ours, theirs, resolve);
}
