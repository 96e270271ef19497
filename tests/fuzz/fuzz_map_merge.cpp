// Three maps from bytes (two 16-bit lengths, then base, ours and theirs): the merge, the diff
// and the cells text of whatever the map reader accepts, checked against what they promise.
#include "map/map_cells.h"
#include "map/map_diff.h"
#include "map/map_file.h"
#include "map/map_merge.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

bool Read(const QByteArray& bytes, MapDocument& doc) {
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return ReadMapFile(in, doc);
}

bool SameMap(const MapDocument& a, const MapDocument& b) {
    return a.name == b.name && a.width == b.width && a.height == b.height &&
           a.tiles.cells == b.tiles.cells;
}

void Check(bool promise) {
    if (!promise)
        std::abort();
}

// The merge's own promises: a result of one side's size, conflicts in row order inside it,
// each holding the side that won.
void CheckMerge(const MapMerge& merge, const MapDocument& ours, const MapDocument& theirs,
                MergeResolve resolve) {
    const MapDocument& r = merge.result;
    Check((r.width == ours.width && r.height == ours.height) ||
          (r.width == theirs.width && r.height == theirs.height));
    Check(r.tiles.columns == r.width && r.tiles.rows == r.height);
    for (size_t i = 0; i < merge.cells.size(); ++i) {
        const CellConflict& c = merge.cells[i];
        Check(r.contains(c.x, c.y) && c.ours != c.theirs);
        Check(r.tiles.at(c.x, c.y) == (resolve == MergeResolve::Ours ? c.ours : c.theirs));
        if (i > 0) {
            const CellConflict& p = merge.cells[i - 1];
            Check(p.y < c.y || (p.y == c.y && p.x < c.x));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const size_t baseSize = data[0] | size_t(data[1]) << 8;
    const size_t oursSize = data[2] | size_t(data[3]) << 8;
    if (4 + baseSize + oursSize > size)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 4;
    const QByteArray baseBytes(bytes, qsizetype(baseSize));
    MapDocument base, ours, theirs;
    const bool withBase = !baseBytes.isEmpty();
    if ((withBase && !Read(baseBytes, base)) ||
        !Read(QByteArray(bytes + baseSize, qsizetype(oursSize)), ours) ||
        !Read(QByteArray(bytes + baseSize + oursSize, qsizetype(size - 4 - baseSize - oursSize)),
              theirs))
        return 0;

    for (const MergeResolve resolve : {MergeResolve::Ours, MergeResolve::Theirs}) {
        const MapMerge merge = withBase ? MergeMaps(base, ours, theirs, resolve)
                                        : MergeMapsWithoutBase(ours, theirs, resolve);
        CheckMerge(merge, ours, theirs, resolve);
    }
    // One side's edits alone, or the same edits on both, merge clean into that side.
    if (withBase) {
        const MapMerge alone = MergeMaps(base, base, theirs);
        Check(alone.clean() && SameMap(alone.result, theirs));
        const MapMerge alike = MergeMaps(base, ours, ours);
        Check(alike.clean() && SameMap(alike.result, ours));
    }
    const MapMerge twins = MergeMapsWithoutBase(ours, ours);
    Check(twins.clean() && SameMap(twins.result, ours));

    // The diff: nothing between a map and itself; otherwise runs that cover exactly the
    // cells that differ where both maps have them.
    Check(DiffMaps(ours, ours).same());
    const MapDiff diff = DiffMaps(ours, theirs);
    int64_t differing = 0;
    for (int32_t y = 0; y < std::min(ours.height, theirs.height); ++y)
        for (int32_t x = 0; x < std::min(ours.width, theirs.width); ++x)
            differing += ours.tiles.at(x, y) != theirs.tiles.at(x, y);
    int64_t covered = 0;
    for (const CellRun& run : diff.runs) {
        Check(run.first <= run.last && size_t(run.last - run.first + 1) == run.after.size());
        for (int32_t x = run.first; x <= run.last; ++x)
            Check(ours.tiles.at(x, run.row) == run.before[size_t(x - run.first)] &&
                  theirs.tiles.at(x, run.row) == run.after[size_t(x - run.first)] &&
                  run.before[size_t(x - run.first)] != run.after[size_t(x - run.first)]);
        covered += run.last - run.first + 1;
    }
    Check(covered == differing && covered == diff.changedCells);
    Check(diff.same() == SameMap(ours, theirs));

    // The cells text: two header lines and one a row.
    const QByteArray text = MapCellsText(theirs);
    Check(text.count('\n') == qsizetype(theirs.height) + 2 && text.endsWith('\n'));
    return 0;
}
