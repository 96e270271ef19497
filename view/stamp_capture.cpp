#include "view/editor.h"
#include "view/picker.h"
#include "view/render.h"
#include "view/tool.h"

#include <algorithm>

namespace {

// The right button's pick: the cell's tile becomes the selected tile and the picker's box
// moves to it.
void Pick(Editor& editor, Cell c) {
    editor.state.selectedTile = editor.doc.tiles.at(c.x, c.y);
    DrawTilePicker(editor);
}

// The right button outside a stroke, on a map cell. The press picks the cell's tile as always
// (the picker's box moves, the status fields stay) and starts a capture; moves with the button
// held stretch the captured rectangle, outlined by the cursor box. When the gesture ends, a
// rectangle of more than one cell becomes the stamp and the status fields show its top-left
// tile; a one-cell gesture stays the pick it was, and the picker scrolls so that its box shows.
// What the capture has taken is `Editor::stamping.capture`, which the view's cursor box reads.
class CaptureTool final : public Tool {
  public:
    void press(Editor& editor, Cell c) override {
        editor.stamping.capture = StampCapture{true, c, c, editor.state.selectedTile};
        editor.stamping.drop();
        Pick(editor, c);
        RefreshViewWithCursor(editor);
    }
    void move(Editor& editor, Cell c) override;
    void endStroke(Editor& editor) override;
};

void CaptureTool::move(Editor& editor, Cell c) {
    StampCapture& capture = editor.stamping.capture;
    if (!capture.running || capture.corner == c)
        return;
    const bool wasOneCell = capture.oneCell();
    capture.corner = c;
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

void CaptureTool::endStroke(Editor& editor) {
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
    const int32_t left = std::max(box.cell.x, 0), top = std::max(box.cell.y, 0);
    const int32_t right = std::min(box.cell.x + box.columns, doc.width);
    const int32_t bottom = std::min(box.cell.y + box.rows, doc.height);
    if (right <= left || bottom <= top)
        return;
    Stamp stamp;
    stamp.columns = right - left;
    stamp.rows = bottom - top;
    stamp.tiles.reserve(size_t(stamp.columns) * size_t(stamp.rows));
    for (int32_t x = left; x < right; ++x)
        for (int32_t y = top; y < bottom; ++y)
            stamp.tiles.push_back(doc.tiles.at(x, y));
    editor.stamping.stamp = std::move(stamp);
    ShowStatusTile(editor, editor.stamping.stamp.at(0, 0));
}

} // namespace

std::unique_ptr<Tool> MakeStampCapture() {
    return std::make_unique<CaptureTool>();
}
