/*
 * Builds a temporary map that covers both maps, lets WriteMapScreenshot draw it, and lays the
 * difference marks over each band of 8 pixel rows through a callback. All marks are set before
 * drawing starts, because the outline of a cell depends on its neighbours in the rows above and
 * below. The marks are local and captured by reference, so the callback is valid only during that
 * call.
 */
#include "view/map_diff_picture.h"

#include "io/error.h"
#include "view/render.h"
#include "view/screenshot.h"
#include "view/view_texts.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

enum CellMark : unsigned char { kPlain, kChanged, kLost };

constexpr QRgb kBlackPixel = 0xff000000;

// The marks of the picture's cells, row by row.
class CellMarks {
  public:
    CellMarks(int32_t width, int32_t height)
        : width_(width), height_(height), marks_(size_t(width) * size_t(height), kPlain) {}
    void set(int32_t x, int32_t y, CellMark mark) { marks_[index(x, y)] = mark; }
    // Cells outside the picture read as kPlain, so a changed cell at the border gets its outline
    // there too. set makes no such check.
    CellMark at(int32_t x, int32_t y) const {
        return x < 0 || y < 0 || x >= width_ || y >= height_ ? kPlain
                                                             : CellMark(marks_[index(x, y)]);
    }

  private:
    size_t index(int32_t x, int32_t y) const { return size_t(y) * size_t(width_) + size_t(x); }
    int32_t width_, height_;
    std::vector<unsigned char> marks_;
};

// Draws the marks of cell row y over its band.
void DrawMarks(const CellMarks& marks, int32_t width, int32_t y, QImage& band) {
    const auto pixel = [&band](int px, int py) -> QRgb& {
        return reinterpret_cast<QRgb*>(band.scanLine(py))[px];
    };
    for (int32_t x = 0; x < width; ++x) {
        const CellMark mark = marks.at(x, y);
        const int left = 8 * x;
        if (mark == kLost) {
            // The sum uses picture coordinates, so the lines run on across cells and bands: in
            // cell (1, 2) the first pixel gives 8 + 16 = 24 and is coloured, the next gives 25 and
            // is black.
            for (int py = 0; py < 8; ++py)
                for (int px = 0; px < 8; ++px)
                    pixel(left + px, py) = (int64_t(left + px) + int64_t(8 * y + py)) % 4 == 0
                                               ? kDiffMarkColour
                                               : kBlackPixel;
        } else if (mark == kChanged) {
            // A kLost neighbour also counts as not changed, so the outline separates changed cells
            // from hatched ones.
            const bool top = marks.at(x, y - 1) != kChanged;
            const bool bottom = marks.at(x, y + 1) != kChanged;
            for (int i = 0; i < 8; ++i) {
                if (top)
                    pixel(left + i, 0) = kDiffMarkColour;
                if (bottom)
                    pixel(left + i, 7) = kDiffMarkColour;
                if (marks.at(x - 1, y) != kChanged)
                    pixel(left, i) = kDiffMarkColour;
                if (marks.at(x + 1, y) != kChanged)
                    pixel(left + 7, i) = kDiffMarkColour;
            }
        }
    }
}

} // namespace

bool WriteMapDiffPicture(const QString& path, const MapDocument& before, const MapDocument& after,
                         const MapDiff& diff, const Tileset& tileset, QString* error) {
    const int32_t width = std::max(before.width, after.width);
    const int32_t height = std::max(before.height, after.height);
    if (!LayerSizeFits(width, height))
        return Fail(error, kNoPixelsOrTooLargeReason);
    // The picture is drawn as the screenshot of a map of its size that holds `after`'s tiles
    // and, past them, a tile with no block in any tileset (drawn black); the marks go over it.
    MapDocument picture;
    try {
        picture.width = picture.tiles.columns = width;
        picture.height = picture.tiles.rows = height;
        picture.tiles.cells.assign(size_t(width) * size_t(height), -1);
        // Cells are stored column by column, so a different height shifts each column's start:
        // with after 2 high and the picture 3 high, column 1 moves from element 2 to element 3.
        for (int32_t x = 0; x < after.width; ++x)
            std::copy_n(after.tiles.cells.begin() + ptrdiff_t(x) * after.height, after.height,
                        picture.tiles.cells.begin() + ptrdiff_t(x) * height);
        CellMarks marks(width, height);
        // A run includes its last cell and must lie inside the picture.
        for (const CellRun& run : diff.runs)
            for (int32_t x = run.first; x <= run.last; ++x)
                marks.set(x, run.row, kChanged);
        // Runs after the changed marks, so kLost wins where both apply. If before is 5 wide and
        // after 3, with equal heights, columns 3 and 4 are hatched.
        for (int32_t y = 0; y < before.height; ++y)
            for (int32_t x = 0; x < before.width; ++x)
                if (!after.contains(x, y))
                    marks.set(x, y, kLost);
        return WriteMapScreenshot(
            path, picture, tileset, error,
            [&marks, width](int32_t y, QImage& band) { DrawMarks(marks, width, y, band); });
    } catch (const std::bad_alloc&) {
        return Fail(error, kOutOfMemoryReason);
    }
}
