/*
 * Turns a right-button drag into a stamp, then paints it with the pen and the fill and supplies
 * tiles for the square. StartCapture, StretchCapture and EndCapture share one capture record, and
 * the last two do nothing unless it is running. The painting functions write cells through the
 * editor's history, while the stroke record keeps repeated moves from painting again.
 * EndStampStroke has to run between strokes, or the next one inherits that record.
 */
#include "view/stamp.h"

#include "view/editor.h"
#include "view/picker.h"
#include "view/region_fill.h"
#include "view/render.h"

#include <algorithm>

namespace {

// The right button's pick: the cell's tile becomes the selected tile and the picker's box
// moves to it.
void Pick(Editor& editor, Cell c) {
    editor.state.selectedTile = editor.doc.tiles.at(c.x, c.y);
    DrawTilePicker(editor);
}

} // namespace

void StartCapture(Editor& editor) {
    const Cell c = editor.state.cursorCell;
    // Saves the selected tile before Pick overwrites it; StretchCapture needs it to take the pick
    // back.
    editor.stamping.capture = StampCapture{true, c, c, editor.state.selectedTile};
    editor.stamping.drop();
    Pick(editor, c);
    RefreshViewWithCursor(editor);
}

void StretchCapture(Editor& editor) {
    StampCapture& capture = editor.stamping.capture;
    if (!capture.running || capture.corner == editor.state.cursorCell)
        return;
    const bool wasOneCell = capture.oneCell();
    capture.corner = editor.state.cursorCell;
    // Only crossing between one cell and several changes the pick; growing from 2 cells to 3 just
    // redraws the outline.
    if (capture.oneCell() != wasOneCell) {
        // Back on the cell pressed it is a pick again; beyond it the pick is taken back and
        // the picker's box returns to the tile selected before.
        if (capture.oneCell()) {
            Pick(editor, capture.anchor);
        } else {
            editor.state.selectedTile = capture.tileBefore;
            DrawTilePicker(editor);
        }
    }
    RefreshViewWithCursor(editor);
}

void EndCapture(Editor& editor) {
    StampCapture& capture = editor.stamping.capture;
    if (!capture.running)
        return;
    capture.running = false;
    if (capture.oneCell()) {
        if (editor.host)
            editor.host->ensurePickerVisible(TileSquare(editor.tileset, editor.state.selectedTile));
        return;
    }
    // Only cells of the map are taken, whatever happened to the map meanwhile.
    const MapDocument& doc = editor.doc;
    const CellBox box = capture.box();
    // A box at x = 3 with 4 columns on a map 5 wide gives left 3 and right 5, so 2 columns are
    // taken.
    const int32_t left = std::max(box.cell.x, 0), top = std::max(box.cell.y, 0);
    const int32_t right = std::min(box.cell.x + box.columns, doc.width);
    const int32_t bottom = std::min(box.cell.y + box.rows, doc.height);
    if (right <= left || bottom <= top)
        return;
    Stamp stamp;
    stamp.columns = right - left;
    stamp.rows = bottom - top;
    stamp.tiles.reserve(size_t(stamp.columns) * size_t(stamp.rows));
    // Columns outside, rows inside: Stamp::at looks up x * rows + y, so swapping the loops would
    // scramble the tiles.
    for (int32_t x = left; x < right; ++x)
        for (int32_t y = top; y < bottom; ++y)
            stamp.tiles.push_back(doc.tiles.at(x, y));
    editor.stamping.stamp = std::move(stamp);
    ShowStatusTile(editor, editor.stamping.stamp.at(0, 0));
}

void StampPen(Editor& editor, Cell c) {
    StampStroke& stroke = editor.stamping.stroke;
    if (stroke.lastPen != c) {
        stroke.lastPen = c;
        const Stamp& stamp = editor.stamping.stamp;
        const MapDocument& doc = editor.doc;
        // Summed in 64 bits so that a large c.x cannot overflow. With c.x = -1 and 3 columns, x
        // runs from 0 to 1 and takes stamp columns 1 and 2.
        const int32_t right = int32_t(std::min<int64_t>(int64_t(c.x) + stamp.columns, doc.width));
        const int32_t bottom = int32_t(std::min<int64_t>(int64_t(c.y) + stamp.rows, doc.height));
        CellPainter painter(editor);
        // Row by row, which suits LayerImage's memory layout.
        for (int32_t y = std::max(c.y, 0); y < bottom; ++y)
            for (int32_t x = std::max(c.x, 0); x < right; ++x) {
                editor.history.writeCell(editor.doc.tiles, x, y, stamp.at(x - c.x, y - c.y));
                painter.draw(x, y);
            }
    }
    RefreshViewWithCursor(editor);
}

void StampFill(Editor& editor, Cell c) {
    MapDocument& doc = editor.doc;
    StampStroke& stroke = editor.stamping.stroke;
    const Stamp& stamp = editor.stamping.stamp;
    const size_t rows = size_t(std::max(doc.tiles.rows, 0));
    const auto index = [rows](int32_t x, int32_t y) { return size_t(x) * rows + size_t(y); };
    if (stroke.marks.size() != doc.tiles.cells.size())
        stroke.marks.assign(doc.tiles.cells.size(), 0); // none above strokeStart
    // Marks outlive a stroke without being cleared. If strokeStart and generation are 4, the first
    // fill marks its cells 5, which blocks them until EndStampStroke raises strokeStart to 5.
    if (doc.contains(c.x, c.y) && stroke.marks[index(c.x, c.y)] <= stroke.strokeStart) {
        // The stamp can hold the region's own tile, so the cells reached are marked rather
        // than recognised by their tile.
        const uint32_t fill = ++stroke.generation;
        // Read before the fill starts, because writing to c can change the tile being matched.
        const int32_t target = doc.tiles.at(c.x, c.y);
        CellPainter painter(editor);
        FillRegion(
            c,
            [&](int32_t x, int32_t y) {
                // The bounds test comes first because the other two index with x and y.
                return doc.contains(x, y) && stroke.marks[index(x, y)] != fill &&
                       doc.tiles.at(x, y) == target;
            },
            [&](int32_t x, int32_t y) {
                stroke.marks[index(x, y)] = fill;
                // A fixed origin lines up separate fills: with 3 columns, x = 7 takes column 1 in
                // each. The stamp must be held, as repeatedAt divides by its size.
                editor.history.writeCell(editor.doc.tiles, x, y,
                                         stamp.repeatedAt(Cell{0, 0}, x, y));
                painter.draw(x, y);
            });
    }
    RefreshViewWithCursor(editor);
}

int32_t SquareTileAt(const Editor& editor, int32_t x, int32_t y) {
    const Stamp& stamp = editor.stamping.stamp;
    // Cells left of the anchor wrap round: anchor x = 5, 3 columns and x = 4 give offset -1, hence
    // column 2.
    return stamp.held() ? stamp.repeatedAt(editor.state.squareAnchor, x, y)
                        : editor.state.selectedTile;
}

void EndStampStroke(Editor& editor) {
    StampStroke& stroke = editor.stamping.stroke;
    // Lets the next stroke paint even if it begins on the cell where this one ended.
    stroke.lastPen = kNoCursorCell;
    stroke.strokeStart = stroke.generation;
}
