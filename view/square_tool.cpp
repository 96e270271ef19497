#include "view/editor.h"
#include "view/render.h"
#include "view/tool.h"

#include <algorithm>

namespace {

constexpr CellRect kNoRect{0, -1, 0, -1};

bool IsEmpty(const CellRect& r) {
    return r.minX > r.maxX || r.minY > r.maxY;
}

// The parts of `a` outside `b`: up to four rectangles, the bands above and below `b` and
// then those left and right of it. Returns how many it wrote.
int Subtract(const CellRect& a, const CellRect& b, CellRect parts[4]) {
    const CellRect common{std::max(a.minX, b.minX), std::min(a.maxX, b.maxX),
                          std::max(a.minY, b.minY), std::min(a.maxY, b.maxY)};
    if (IsEmpty(a))
        return 0;
    if (IsEmpty(common)) {
        parts[0] = a;
        return 1;
    }
    const CellRect candidates[4] = {{a.minX, a.maxX, a.minY, common.minY - 1},
                                    {a.minX, a.maxX, common.maxY + 1, a.maxY},
                                    {a.minX, common.minX - 1, common.minY, common.maxY},
                                    {common.maxX + 1, a.maxX, common.minY, common.maxY}};
    int count = 0;
    for (const CellRect& r : candidates)
        if (!IsEmpty(r))
            parts[count++] = r;
    return count;
}

// The tile the Square puts on cell (x, y): the selected tile, or the stamp repeated from the
// rectangle's anchor.
int32_t SquareTileAt(const Editor& editor, int32_t x, int32_t y) {
    const Stamp& stamp = editor.stamping.stamp;
    return stamp.held() ? stamp.repeatedAt(editor.state.squareAnchor, x, y)
                        : editor.state.selectedTile;
}

// The Square: the rectangle from the stroke's first cell (squareAnchor) to the cell under the
// pointer, with a live preview, committed when the stroke ends. Between events `tiles` holds
// the map without the rectangle and `previewTiles` the map with it, as LayerImage shows. An
// event redraws only the cells that leave the rectangle (back to their own tiles) and those
// that join it.
class SquareTool final : public Tool {
  public:
    void press(Editor& editor, Cell c) override { preview(editor, c); }
    void move(Editor& editor, Cell c) override { preview(editor, c); }
    void endStroke(Editor& editor) override;
    // Cancelled, it keeps the rectangle shown: a squareAnchor left set goes on from it.

  private:
    void preview(Editor& editor, Cell c);

    CellRect shown_; // the rectangle the last event previewed; valid while the anchor is set
};

void SquareTool::preview(Editor& editor, Cell c) {
    EditorState& s = editor.state;
    MapDocument& doc = editor.doc;
    if (s.squareAnchor == kNoSquareAnchor) {
        s.squareAnchor = c;
        shown_ = kNoRect;
        CopyGrid(doc.tiles, doc.previewTiles);
    }
    const int32_t x1 = std::min(s.squareAnchor.x, c.x), x2 = std::max(s.squareAnchor.x, c.x);
    const int32_t y1 = std::min(s.squareAnchor.y, c.y), y2 = std::max(s.squareAnchor.y, c.y);
    const CellRect wanted{x1, x2, y1, y2};
    const CellRect shown = shown_;
    shown_ = wanted;

    // Only cells inside the map are touched, whatever an earlier stroke left in the anchor.
    const CellRect map{0, doc.width - 1, 0, doc.height - 1};
    const auto clip = [&map](const CellRect& r) {
        return CellRect{std::max(r.minX, map.minX), std::min(r.maxX, map.maxX),
                        std::max(r.minY, map.minY), std::min(r.maxY, map.maxY)};
    };
    // The bands that leave the rectangle, drawn from `tiles`, then those that join it.
    CellRect bands[8];
    bool joining[8] = {};
    int count = Subtract(shown, wanted, bands);
    const int leaving = count;
    count += Subtract(wanted, shown, bands + count);
    for (int i = leaving; i < count; ++i)
        joining[i] = true;
    for (int i = 0; i < count; ++i) {
        const CellRect r = clip(bands[i]);
        if (!IsEmpty(r)) {
            CellPainter painter(editor);
            // Row by row, which suits LayerImage's memory layout.
            for (int32_t row = r.minY; row <= r.maxY; ++row) {
                for (int32_t column = r.minX; column <= r.maxX; ++column) {
                    int32_t& cell = doc.tiles.at(column, row);
                    const int32_t own = cell;
                    const int32_t previewed = joining[i] ? SquareTileAt(editor, column, row) : own;
                    doc.previewTiles.at(column, row) = previewed;
                    // DrawCell draws what `tiles` holds: the preview for a moment.
                    cell = previewed;
                    painter.draw(column, row);
                    cell = own;
                }
            }
        }
        // Each band is repainted on its own, so that the cells in between are not; the cursor
        // box comes with the last.
        if (i + 1 < count)
            RefreshView(editor);
    }
    RefreshViewWithCursor(editor);
}

void SquareTool::endStroke(Editor& editor) {
    EditorState& s = editor.state;
    if (s.squareAnchor.x == -1 || s.squareAnchor.y == -1)
        return;
    s.squareAnchor = kNoSquareAnchor;
    // previewTiles differs from tiles only inside the rectangle shown: commit that part.
    MapDocument& doc = editor.doc;
    const CellRect r = shown_;
    shown_ = CellRect{};
    for (int32_t row = std::max(r.minY, 0); row <= std::min(r.maxY, doc.height - 1); ++row)
        for (int32_t column = std::max(r.minX, 0); column <= std::min(r.maxX, doc.width - 1);
             ++column)
            editor.history.writeCell(doc.tiles, column, row, doc.previewTiles.at(column, row));
}

} // namespace

std::unique_ptr<Tool> MakeSquareTool() {
    return std::make_unique<SquareTool>();
}
