/*
 * Compares two maps over the corner they share and gathers neighbouring changed cells of a row
 * into runs.
 */
#include "map/map_diff.h"

#include <algorithm>

MapDiff DiffMaps(const MapDocument& before, const MapDocument& after) {
    MapDiff diff;
    diff.nameChanged = before.name != after.name;
    diff.sizeChanged = before.width != after.width || before.height != after.height;
    const int32_t width = std::min(before.width, after.width);
    const int32_t height = std::min(before.height, after.height);
    for (int32_t y = 0; y < height; ++y) {
        // x advances only in the body: the inner loop leaves it on the first equal cell or the
        // row's end. A row 1 2 3 4 turned into 1 5 6 4 gives one run, first 1 and last 2, adding 2
        // to changedCells.
        for (int32_t x = 0; x < width;) {
            if (before.tiles.at(x, y) == after.tiles.at(x, y)) {
                ++x;
                continue;
            }
            CellRun run;
            run.row = y;
            run.first = x;
            for (; x < width && before.tiles.at(x, y) != after.tiles.at(x, y); ++x) {
                run.before.push_back(before.tiles.at(x, y));
                run.after.push_back(after.tiles.at(x, y));
            }
            run.last = x - 1;
            diff.changedCells += run.last - run.first + 1;
            diff.runs.push_back(std::move(run));
        }
    }
    return diff;
}
