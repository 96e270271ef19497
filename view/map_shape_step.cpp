/*
 * Keeps a change of the map's name, size and cells as one undo step holding two full copies,
 * before and after. AddMapShapeStep must run after the document has changed, since it reads the
 * second copy from it. Undo and redo share apply, which writes a copy into the document, then
 * updates history, canvas and view in that order.
 */
#include "view/map_shape_step.h"

#include "view/editor.h"
#include "view/render.h"

#include <memory>

namespace {

bool Same(const MapShape& a, const MapShape& b) {
    return a.name == b.name && a.width == b.width && a.height == b.height &&
           a.tiles.cells == b.tiles.cells;
}

class MapShapeStep final : public EditCommand {
  public:
    MapShapeStep(MapShape before, MapShape after)
        : before_(std::move(before)), after_(std::move(after)) {}
    void undo(Editor& editor) override { apply(editor, before_); }
    void redo(Editor& editor) override { apply(editor, after_); }
    size_t bytes() const override {
        // Cells count by capacity, the memory held for them, which can exceed their size.
        return sizeof(*this) + size_t(before_.name.size() + after_.name.size()) +
               (before_.tiles.cells.capacity() + after_.tiles.cells.capacity()) * sizeof(int32_t);
    }

  private:
    static void apply(Editor& editor, const MapShape& shape) {
        MapDocument& doc = editor.doc;
        doc.name = shape.name;
        doc.width = shape.width;
        doc.height = shape.height;
        doc.tiles = shape.tiles;
        // The step does not store the preview; a new grid keeps its size equal to the map's.
        doc.previewTiles = MakeGrid(shape.width, shape.height);
        editor.history.resizeCells(doc.tiles.cells.size());
        // The canvas takes the new size first; the whole view is then drawn and repainted.
        if (editor.host)
            editor.host->mapResized();
        OpenMapInView(editor);
    }

    MapShape before_;
    MapShape after_;
};

} // namespace

MapShape ShapeOfMap(const Editor& editor) {
    const MapDocument& doc = editor.doc;
    return MapShape{doc.name, doc.width, doc.height, doc.tiles};
}

void AddMapShapeStep(Editor& editor, MapShape before) {
    MapShape after = ShapeOfMap(editor);
    if (Same(before, after))
        return;
    editor.history.add(std::make_unique<MapShapeStep>(std::move(before), std::move(after)));
}
