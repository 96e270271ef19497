#include "view/editor.h"
#include "view/render.h"
#include "view/tool.h"

#include <algorithm>

namespace {

// The Pen: the selected tile on every cell the stroke reaches. With a stamp held, the whole
// stamp with its top-left cell on the cell, clipped to the map, once each time the stroke
// reaches a new cell.
class PenTool final : public Tool {
  public:
    void press(Editor& editor, Cell c) override { paint(editor, c); }
    void move(Editor& editor, Cell c) override { paint(editor, c); }
    void endStroke(Editor&) override { lastStamped_ = kNoCursorCell; }
    void cancel(Editor& editor) override { endStroke(editor); }

  private:
    void paint(Editor& editor, Cell c) {
        if (editor.stamping.stamp.held()) {
            stamp(editor, c);
        } else {
            editor.history.writeCell(editor.doc.tiles, c.x, c.y, editor.state.selectedTile);
            DrawCell(editor, c.x, c.y);
        }
        RefreshViewWithCursor(editor);
    }

    void stamp(Editor& editor, Cell c) {
        if (lastStamped_ == c)
            return;
        lastStamped_ = c;
        const Stamp& stamp = editor.stamping.stamp;
        const MapDocument& doc = editor.doc;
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

    Cell lastStamped_ = kNoCursorCell; // the cell the stamp was last painted at
};

} // namespace

std::unique_ptr<Tool> MakePenTool() {
    return std::make_unique<PenTool>();
}
