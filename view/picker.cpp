/*
 * Renders the tile picker at three times the tileset's size and keeps its selection box and the
 * status bar's tile in step with the selected tile. No scaled picture is kept here: DrawTilePicker
 * only records the boxed tile in editor.picker and asks the host to repaint rectangles, and
 * RenderShownPicker computes the pixels of a rectangle when asked. A click sets the selected tile
 * first, because DrawTilePicker reads it from there.
 */
#include "view/picker.h"

#include "view/render.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
// The 24 in HandlePickerEvent and the box offsets 21 to 23 in RenderPickerRect are this scale
// written out, so they must change with it.
constexpr int kScale = 3;
constexpr int kTileSide = 8 * kScale;

// Draws a square outline into `image`, which holds the picker pixels from `origin` on;
// clipped to `clip` (picker pixels).
void Outline(QImage& image, QPoint origin, const QRect& clip, int left, int top, int right,
             int bottom, QRgb colour) {
    // QRect's bottom and right are inclusive, hence the > and <= tests. Without the clipping, the
    // writes would land outside `image`, which covers only part of the picker.
    const auto hline = [&](int y) {
        if (y < clip.top() || y > clip.bottom())
            return;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y - origin.y()));
        for (int x = std::max(left, clip.left()); x <= std::min(right, clip.right()); ++x)
            row[x - origin.x()] = colour;
    };
    const auto vline = [&](int x) {
        if (x < clip.left() || x > clip.right())
            return;
        for (int y = std::max(top, clip.top()); y <= std::min(bottom, clip.bottom()); ++y)
            reinterpret_cast<QRgb*>(image.scanLine(y - origin.y()))[x - origin.x()] = colour;
    };
    hline(top);
    vline(left);
    vline(right);
    hline(bottom);
}

// The status bar's picture of tile t: its 8 x 8 block at 16 x 16, from a 32-bit copy of the
// block (the loader always makes the tileset 32-bit).
QImage StatusTileImage(const Tileset& tileset, int32_t t) {
    // QImage::copy fills pixels beyond the image with 0, so a partial last tile still gives a full
    // 8 x 8 block.
    QImage block = tileset.image.copy(0, 8 * t, 8, 8);
    if (block.depth() != 32)
        block = block.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return ScaleByReplication(block, 0, 2, QRect(0, 0, 16, 16), block.format(), false);
}

} // namespace

QRect TileSquare(const Tileset& tileset, int32_t t) {
    // In 64 bits: any selected tile index is allowed.
    const int64_t top = int64_t(kTileSide) * t;
    // Only the top edge is tested, so a partial last tile keeps its full square: with a tileset 20
    // high the picker is 60 high, and tile 2 gets rows 48 to 71.
    if (top < 0 || top >= PickerSize(tileset).height())
        return QRect();
    return QRect(0, int(top), kTileSide, kTileSide);
}

QSize PickerSize(const Tileset& tileset) {
    return tileset.image.isNull() ? QSize() : tileset.image.size() * kScale;
}

QImage RenderPickerRect(const Tileset& tileset, int32_t boxTile, const QRect& rect) {
    const QRect area = rect.intersected(QRect(QPoint(0, 0), PickerSize(tileset)));
    if (area.isEmpty())
        return QImage();
    // Only the tileset rows behind `area` are read; a tileset that is not 32-bit (the loader
    // always makes one that is) has just those rows converted.
    const int firstRow = area.top() / kScale, lastRow = area.bottom() / kScale;
    QImage converted;
    const QImage* source = &tileset.image;
    int sourceTop = 0;
    if (tileset.image.depth() != 32) {
        // For area rows 10 to 17 this copies tileset rows 3 to 5; sourceTop then records that row
        // 0 of the copy is tileset row 3.
        converted = tileset.image.copy(0, firstRow, tileset.image.width(), lastRow - firstRow + 1)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        source = &converted;
        sourceTop = firstRow;
    }
    QImage out = ScaleByReplication(*source, sourceTop, kScale, area, source->format(), false);
    const QRect square = TileSquare(tileset, boxTile);
    if (square.intersects(area)) {
        const int top = square.top();
        const QPoint origin = area.topLeft();
        Outline(out, origin, area, 0, top, 23, top + 23, kBlack);
        Outline(out, origin, area, 1, top + 1, 22, top + 22, kWhite);
        Outline(out, origin, area, 2, top + 2, 21, top + 21, kBlack);
    }
    return out;
}

QImage RenderShownPicker(const Editor& editor, const QRect& rect) {
    if (!editor.picker.drawn)
        return QImage();
    return RenderPickerRect(editor.tileset, editor.picker.boxTile, rect);
}

int TileCount(const Tileset& tileset) {
    // Rounds up: 20 rows give 27 / 8 = 3 tiles. A null image gives 0, so no click selects
    // anything.
    return (tileset.image.height() + 7) / 8;
}

void DrawTilePicker(Editor& editor) {
    ShownPicker& shown = editor.picker;
    const bool first = !shown.drawn;
    // Taken before boxTile is overwritten, or the old box could not be found and erased.
    const QRect oldBox = TileSquare(editor.tileset, shown.boxTile);
    shown.drawn = true;
    shown.boxTile = editor.state.selectedTile;
    if (!editor.host)
        return;
    if (first) {
        editor.host->updatePicker(QRect(QPoint(0, 0), PickerSize(editor.tileset)));
        return;
    }
    const QRect newBox = TileSquare(editor.tileset, shown.boxTile);
    if (!oldBox.isEmpty())
        editor.host->updatePicker(oldBox);
    if (!newBox.isEmpty() && newBox != oldBox)
        editor.host->updatePicker(newBox);
}

void ShowStatusTile(Editor& editor, int32_t t) {
    // Recorded even when the tileset lacks the tile, so RedrawStatusTile can show it once a
    // changed tileset has it.
    editor.picker.statusTile = t;
    if (!editor.host)
        return;
    editor.host->setStatusTileText(QStringLiteral("Tile #%1").arg(t));
    if (editor.tileset.hasTile(t))
        editor.host->setStatusTileImage(StatusTileImage(editor.tileset, t));
}

void RedrawStatusTile(Editor& editor) {
    const int32_t t = editor.picker.statusTile;
    if (editor.host && t >= 0 && editor.tileset.hasTile(t))
        editor.host->setStatusTileImage(StatusTileImage(editor.tileset, t));
}

void HandlePickerEvent(Editor& editor, CanvasEvent kind, QPoint position) {
    const int t = position.y() / 24;
    if (kind != CanvasEvent::LeftClick || !editor.state.mouseInside)
        return;
    // The sign needs its own test: division truncates towards zero, so y = -5 gives t = 0, a valid
    // tile.
    if (position.y() < 0 || t >= TileCount(editor.tileset))
        return;
    editor.state.selectedTile = t;
    // The pen paints a held stamp in preference to the selected tile, so the new choice would
    // otherwise have no effect on it.
    editor.stamping.drop();
    ShowStatusTile(editor, t);
    DrawTilePicker(editor);
}
