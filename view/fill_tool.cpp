#include "view/editor.h"
#include "view/region_fill.h"
#include "view/render.h"
#include "view/tool.h"
#include "view/tools.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The Fill: the region joined to the cell through cells of its tile takes the selected tile.
// With a stamp held it takes the stamp repeated from the map's origin; a cell that a fill of
// this stroke already reached starts no new fill, so a drag across the stamped region does not
// spread it.
class FillTool final : public Tool {
  public:
    void press(Editor& editor, Cell c) override { paint(editor, c); }
    void move(Editor& editor, Cell c) override { paint(editor, c); }
    void endStroke(Editor&) override { strokeStart_ = generation_; }
    void cancel(Editor& editor) override { endStroke(editor); }

  private:
    void paint(Editor& editor, Cell c) {
        if (editor.stamping.stamp.held())
            stamp(editor, c);
        else
            FloodFill(editor, c.x, c.y, editor.state.selectedTile, editor.doc.tiles.at(c.x, c.y));
        RefreshViewWithCursor(editor);
    }

    void stamp(Editor& editor, Cell c) {
        MapDocument& doc = editor.doc;
        const Stamp& stamp = editor.stamping.stamp;
        const size_t rows = size_t(std::max(doc.tiles.rows, 0));
        const auto index = [rows](int32_t x, int32_t y) { return size_t(x) * rows + size_t(y); };
        if (marks_.size() != doc.tiles.cells.size())
            marks_.assign(doc.tiles.cells.size(), 0); // none above strokeStart_
        if (!doc.contains(c.x, c.y) || marks_[index(c.x, c.y)] > strokeStart_)
            return;
        // The stamp can hold the region's own tile, so the cells reached are marked rather
        // than recognised by their tile.
        const uint32_t fill = ++generation_;
        const int32_t target = doc.tiles.at(c.x, c.y);
        CellPainter painter(editor);
        FillRegion(
            c,
            [&](int32_t x, int32_t y) {
                return doc.contains(x, y) && marks_[index(x, y)] != fill &&
                       doc.tiles.at(x, y) == target;
            },
            [&](int32_t x, int32_t y) {
                marks_[index(x, y)] = fill;
                editor.history.writeCell(doc.tiles, x, y, stamp.repeatedAt(Cell{0, 0}, x, y));
                painter.draw(x, y);
            });
    }

    // The cells the stamp's fills reached: one marked with a number above strokeStart_ was
    // reached in this stroke, one marked generation_ by the fill running now.
    std::vector<uint32_t> marks_;
    uint32_t generation_ = 0;
    uint32_t strokeStart_ = 0;
};

} // namespace

std::unique_ptr<Tool> MakeFillTool() {
    return std::make_unique<FillTool>();
}

void FloodFill(Editor& editor, int32_t x, int32_t y, int32_t newTile, int32_t targetTile) {
    MapDocument& doc = editor.doc;
    Grid& grid = doc.tiles;
    const int32_t width = std::min(doc.width, grid.columns);
    const int32_t height = std::min(doc.height, grid.rows);
    if (targetTile == newTile || x < 0 || y < 0 || x >= width || y >= height)
        return;
    // Fills whole runs of a column at a time, where the grid's cells lie side by side, and
    // remembers one cell of every run it touches in the columns left and right. The cells
    // changed are those joined to (x, y) by shared edges, whatever the order; each is changed
    // once, and marked for drawing.
    const size_t rows = size_t(grid.rows);
    const auto column = [&grid, rows](int32_t cx) { return grid.cells.data() + size_t(cx) * rows; };
    MarkedCells changed(0, 0, width - 1, height - 1);
    std::vector<Cell> pending{{x, y}};
    while (!pending.empty()) {
        const Cell seed = pending.back();
        pending.pop_back();
        int32_t* cells = column(seed.x);
        if (cells[seed.y] != targetTile)
            continue;
        int32_t top = seed.y, bottom = seed.y;
        while (top > 0 && cells[top - 1] == targetTile)
            --top;
        while (bottom + 1 < height && cells[bottom + 1] == targetTile)
            ++bottom;
        const size_t first = size_t(seed.x) * rows;
        for (int32_t cy = top; cy <= bottom; ++cy) {
            if (first + size_t(cy) <= UINT32_MAX)
                editor.history.record(uint32_t(first + size_t(cy)), targetTile, newTile);
            cells[cy] = newTile;
            changed.mark(seed.x, cy);
        }
        for (const int32_t side : {seed.x - 1, seed.x + 1}) {
            if (side < 0 || side >= width)
                continue;
            const int32_t* next = column(side);
            bool inRun = false;
            for (int32_t cy = top; cy <= bottom; ++cy) {
                const bool open = next[cy] == targetTile;
                if (open && !inRun)
                    pending.push_back({side, cy});
                inRun = open;
            }
        }
    }
    CellPainter painter(editor);
    changed.draw(painter);
}
