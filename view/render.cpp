#include "view/render.h"

#include <algorithm>

namespace {

constexpr QRgb kWhite = 0xffffffff;

// Sets the pixels of view row y from x0 to x1 inclusive, clipped to the image's window.
struct Canvas {
    // Points at the pixel for view position `origin`, not view position (0, 0); the Canvas borrows
    // this memory and is valid only while the image keeps its buffer.
    uchar* bits;
    qsizetype stride;
    QPoint origin;
    QRect clip; // view pixels that may be drawn: the image's window within the view

    // Does no bounds check, so callers clip first. With origin (100, 40), view pixel (103, 42) is
    // the fourth pixel of the image's third row.
    QRgb* at(int x, int y) const {
        return reinterpret_cast<QRgb*>(bits + qsizetype(y - origin.y()) * stride) +
               (x - origin.x());
    }
    void hline(int x0, int x1, int y, QRgb colour) {
        if (y < clip.top() || y > clip.bottom())
            return;
        // Clipping comes before at() is called, so no address outside the window is formed. A
        // range that lies wholly outside ends up with x0 > x1 and draws nothing.
        x0 = std::max(x0, clip.left());
        x1 = std::min(x1, clip.right());
        if (x0 <= x1)
            std::fill(at(x0, y), at(x0, y) + (x1 - x0 + 1), colour);
    }
    void vline(int x, int y0, int y1, QRgb colour) {
        if (x < clip.left() || x > clip.right())
            return;
        y0 = std::max(y0, clip.top());
        y1 = std::min(y1, clip.bottom());
        if (y0 > y1)
            return;
        uchar* p = reinterpret_cast<uchar*>(at(x, y0));
        for (int y = y0; y <= y1; ++y, p += stride)
            *reinterpret_cast<QRgb*>(p) = colour;
    }
    // All four edges are inclusive: a box from 0 to 16 is 17 pixels wide. Each edge is clipped by
    // itself, so a box partly outside the window keeps its visible edges and gets no false edge at
    // the window's border.
    void box(int left, int top, int right, int bottom, QRgb colour) {
        hline(left, right, top, colour);
        vline(left, top, bottom, colour);
        vline(right, top, bottom, colour);
        hline(left, right, bottom, colour);
    }
};

// `image` holds the view rectangle of `drawn` pixels starting at `origin` in its top-left
// corner; lines are clipped to that rectangle and to the view.
Canvas MakeCanvas(QImage& image, QPoint origin, QSize viewSize, QSize drawn) {
    // `drawn` can be smaller than the image when a reused target is larger than the part being
    // painted; without this bound, lines would spill into pixels that were not rendered.
    const QRect window(origin, drawn.boundedTo(image.size()));
    // bits() gives a shared QImage its own copy of the pixels first, so the pointer has to come
    // from the very image that is to be drawn on.
    return Canvas{image.bits(), image.bytesPerLine(), origin,
                  window.intersected(QRect(QPoint(0, 0), viewSize))};
}

void GridOn(const Canvas& canvas, QSize viewSize, int zoom) {
    Canvas c = canvas;
    if (zoom < 1 || c.clip.isEmpty())
        return;
    const int s = 8 * zoom;
    const int wv = viewSize.width(), hv = viewSize.height();
    // Rounds up to the first line at or below the window's top. At zoom 2 lines are 16 apart: top
    // 20 gives (20 + 15) / 16 = 2, the line at 32, while top 16 gives 1 and keeps the line at 16.
    // The lower limit of 1 leaves out the line at 0.
    const int firstRow = std::max(1, (c.clip.top() + s - 1) / s);
    for (int k = firstRow; k * s <= std::min(hv, c.clip.bottom()); ++k)
        c.hline(0, wv, k * s, kGridGrey);
    const int firstColumn = std::max(1, (c.clip.left() + s - 1) / s);
    for (int k = firstColumn; k * s <= std::min(wv, c.clip.right()); ++k)
        c.vline(k * s, 0, hv, kGridGrey);
}

// The cursor box is three outlines around its cells, the outer one reaching one pixel past
// them to the right and below.
void CursorBoxOn(const Canvas& canvas, int zoom, const CellBox& box) {
    Canvas c = canvas;
    if (zoom < 1 || !c.clip.intersects(CursorBoxRect(zoom, box)))
        return;
    const int s = 8 * zoom;
    const int x = s * box.cell.x, y = s * box.cell.y;
    const int w = s * box.columns, h = s * box.rows;
    c.box(x, y, x + w, y + h, kCellBlack);
    c.box(x + 1, y + 1, x + w - 1, y + h - 1, kWhite);
    c.box(x + 2, y + 2, x + w - 2, y + h - 2, kCellBlack);
}

// The view pixels a cursor box covers that a repaint must bring back when it comes or goes:
// the whole box for one cell, the bands under its three outlines for a larger box, whose
// inside it does not touch. Returns how many rectangles it wrote.
int CursorBoxBands(int zoom, const CellBox& box, QRect bands[4]) {
    // Not clipped to the view; Refresh does that. The caller needs room for four rectangles at
    // `bands`.
    const QRect whole = CursorBoxRect(zoom, box);
    if (box.columns <= 1 && box.rows <= 1) {
        bands[0] = whole;
        return 1;
    }
    constexpr int kDepth = 3; // the three outlines
    bands[0] = QRect(whole.left(), whole.top(), whole.width(), kDepth);
    // bottom() is the last row inside a QRect, hence the + 1. A box two cells high at zoom 1 from
    // row 0 is 17 rows high: its bottom is 16 and this band covers rows 14 to 16. The bands
    // overlap in the corners.
    bands[1] = QRect(whole.left(), whole.bottom() - kDepth + 1, whole.width(), kDepth);
    bands[2] = QRect(whole.left(), whole.top(), kDepth, whole.height());
    bands[3] = QRect(whole.right() - kDepth + 1, whole.top(), kDepth, whole.height());
    return 4;
}

void Refresh(Editor& editor, bool withCursor) {
    ShownView& shown = editor.shown;
    const int zoom = editor.state.zoom;
    const bool grid = editor.state.gridVisible;
    const QRect view(QPoint(0, 0), ViewSize(editor.layer, zoom));
    // What changed: the cells drawn, then the boxes that go and come unless they stay.
    QRect changed[9];
    int count = 0;
    const CellBox box = withCursor ? editor.stamping.cursorBox(editor.state.cursorCell) : CellBox();
    if (zoom != shown.zoom || grid != shown.grid) {
        changed[count++] = view;
    } else {
        const QRect& p = shown.pendingLayerRect;
        if (!p.isEmpty())
            changed[count++] =
                QRect(p.x() * zoom, p.y() * zoom, p.width() * zoom, p.height() * zoom);
        const bool same = shown.cursorShown && withCursor && shown.cursorBox == box;
        if (shown.cursorShown && !same)
            count += CursorBoxBands(zoom, shown.cursorBox, changed + count);
        if (withCursor && !same)
            count += CursorBoxBands(zoom, box, changed + count);
    }
    shown.zoom = zoom;
    shown.grid = grid;
    shown.pendingLayerRect = QRect();
    shown.cursorShown = withCursor;
    if (withCursor)
        shown.cursorBox = box;
    if (!editor.host)
        return;
    // One rectangle when the pieces lie close together, as for a box of one cell moving to
    // the next; each piece on its own when their bounding rectangle would be mostly new work.
    QRect bound;
    qint64 area = 0;
    for (int i = 0; i < count; ++i) {
        changed[i] &= view;
        bound |= changed[i];
        area += qint64(changed[i].width()) * changed[i].height();
    }
    if (bound.isEmpty())
        return;
    if (qint64(bound.width()) * bound.height() <= 2 * area + 1024) {
        editor.host->updateMapView(bound);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (!changed[i].isEmpty() && !(i > 0 && changed[0].contains(changed[i])))
            editor.host->updateMapView(changed[i]);
}

} // namespace

QSize MapCanvasSize(const MapDocument& doc, int zoom) {
    // QWIDGETSIZE_MAX, without the widgets' headers.
    static constexpr int64_t kLargest = (1 << 24) - 1;
    const auto side = [zoom](int32_t cells) {
        return int(std::clamp<int64_t>(int64_t(cells) * 8 * zoom, 0, kLargest));
    };
    return QSize(side(doc.width), side(doc.height));
}

QSize ViewSize(const QImage& layer, int zoom) {
    // A zoom below 1 gives Qt's invalid size of -1 by -1, not zero, while a null layer at a valid
    // zoom gives 0 by 0.
    return zoom < 1 ? QSize() : QSize(layer.width() * zoom, layer.height() * zoom);
}

// The added pixel makes room for the outer outline, which sits on x + w and y + h: one cell at
// zoom 1 covers 9 x 9 pixels. The result may reach outside the view.
QRect CursorBoxRect(int zoom, const CellBox& box) {
    const int s = 8 * zoom;
    return QRect(s * box.cell.x, s * box.cell.y, s * box.columns + 1, s * box.rows + 1);
}

QRect RenderViewRectInto(QImage& target, const QImage& layer, int zoom, bool grid,
                         std::optional<CellBox> cursor, const QRect& rect) {
    const QSize viewSize = ViewSize(layer, zoom);
    const QRect area = rect.intersected(QRect(QPoint(0, 0), viewSize));
    if (area.isEmpty() || target.format() != QImage::Format_RGB32 ||
        target.width() < area.width() || target.height() < area.height())
        return QRect();
    // The order matters: replication overwrites every pixel of the area, so it comes first, and
    // the cursor box follows the grid so that grid lines do not cut through its outlines.
    ScaleByReplicationInto(target, layer, 0, zoom, area, true);
    const Canvas canvas = MakeCanvas(target, area.topLeft(), viewSize, area.size());
    if (grid)
        GridOn(canvas, viewSize, zoom);
    if (cursor)
        CursorBoxOn(canvas, zoom, *cursor);
    return area;
}

QImage RenderViewRect(const QImage& layer, int zoom, bool grid, std::optional<CellBox> cursor,
                      const QRect& rect) {
    // Clipped before the image is made, so a rectangle hanging over the view's edge gives a
    // smaller image without unpainted pixels.
    const QRect area = rect.intersected(QRect(QPoint(0, 0), ViewSize(layer, zoom)));
    if (area.isEmpty())
        return QImage();
    QImage out(area.size(), QImage::Format_RGB32);
    if (!out.isNull())
        RenderViewRectInto(out, layer, zoom, grid, cursor, area);
    return out;
}

// Zoom, grid and cursor come from the last refresh, not from editor.state, so a setting changed
// since then does not appear before the next refresh. The layer's pixels are read as they are now.
QRect RenderShownViewInto(QImage& target, const Editor& editor, const QRect& rect) {
    const ShownView& shown = editor.shown;
    return RenderViewRectInto(
        target, editor.layer, shown.zoom, shown.grid,
        shown.cursorShown ? std::optional<CellBox>(shown.cursorBox) : std::nullopt, rect);
}

QImage RenderShownView(const Editor& editor, const QRect& rect) {
    const ShownView& shown = editor.shown;
    return RenderViewRect(
        editor.layer, shown.zoom, shown.grid,
        shown.cursorShown ? std::optional<CellBox>(shown.cursorBox) : std::nullopt, rect);
}

bool OpenMapInView(Editor& editor) {
    editor.layer = BlackLayer(editor.doc.width, editor.doc.height);
    // Drops the old map's pending rectangle and cursor. This has to come before DrawAllCells,
    // whose painter and refresh write the new state here.
    editor.shown = ShownView{};
    DrawAllCells(editor);
    return !editor.layer.isNull();
}

void RefreshView(Editor& editor) {
    // Without the cursor, Refresh repaints the area of a box that was showing and marks it as
    // hidden.
    Refresh(editor, false);
}

void RefreshViewWithCursor(Editor& editor) {
    Refresh(editor, true);
}
