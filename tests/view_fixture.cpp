/*
 * Builds expected pictures pixel by pixel and compares rendered output with them. ReferenceView
 * and ReferencePicker make whole images, from which ExpectEveryPartIsThatOfTheWhole cuts the part
 * that each random rectangle should give. ScreenHost works the other way: it pieces a screen
 * together from repaint requests, while ReferenceOfShownView gives the whole picture for the same
 * editor. OpenTestMap fills in the tileset, document and state before it opens the map in the
 * view.
 */
#include "tests/view_fixture.h"

#include <QPainter>

namespace {

void Put(QImage& image, int x, int y, QRgb colour) {
    if (image.rect().contains(x, y))
        image.setPixel(x, y, colour);
}

// All four edges are inclusive: right and bottom are the last painted column and row.
void Box(QImage& image, int left, int top, int right, int bottom, QRgb colour) {
    for (int x = left; x <= right; ++x) {
        Put(image, x, top, colour);
        Put(image, x, bottom, colour);
    }
    for (int y = top; y <= bottom; ++y) {
        Put(image, left, y, colour);
        Put(image, right, y, colour);
    }
}

} // namespace

QImage ReferenceView(const QImage& layer, int zoom, bool grid, std::optional<CellBox> cursor) {
    QImage view(layer.width() * zoom, layer.height() * zoom, QImage::Format_RGB32);
    // The division repeats pixels: at zoom 3, view columns 3 to 5 all read layer column 1.
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            view.setPixel(x, y, layer.pixel(x / zoom, y / zoom));
    const int s = 8 * zoom;
    if (grid) {
        // Starts at 1, so the top edge gets no line. A line exactly at the height lies one row
        // outside and Put drops it: with s = 8 and height 16, only row 8 is drawn.
        for (int k = 1; k * s <= view.height(); ++k)
            for (int x = 0; x <= view.width(); ++x)
                Put(view, x, k * s, qRgb(192, 192, 192));
        for (int k = 1; k * s <= view.width(); ++k)
            for (int y = 0; y <= view.height(); ++y)
                Put(view, k * s, y, qRgb(192, 192, 192));
    }
    // Comes after the grid so that the box covers its lines. The outer outline ends at x + w, on
    // the next cell's first pixel: one cell at zoom 1 spans 9 pixels, 0 to 8.
    if (cursor) {
        const int x = s * cursor->cell.x, y = s * cursor->cell.y;
        const int w = s * cursor->columns, h = s * cursor->rows;
        Box(view, x, y, x + w, y + h, qRgb(0, 0, 0));
        Box(view, x + 1, y + 1, x + w - 1, y + h - 1, qRgb(255, 255, 255));
        Box(view, x + 2, y + 2, x + w - 2, y + h - 2, qRgb(0, 0, 0));
    }
    return view;
}

QImage ReferencePicker(const QImage& tileset, int32_t selected) {
    QImage picker(tileset.width() * 3, tileset.height() * 3, QImage::Format_RGB32);
    for (int y = 0; y < picker.height(); ++y)
        for (int x = 0; x < picker.width(); ++x)
            picker.setPixel(x, y, tileset.pixel(x / 3, y / 3));
    const int t = 24 * selected;
    // Ends at 23, not 24, so the box stays within its tile: tile 2 takes rows 48 to 71.
    Box(picker, 0, t, 23, t + 23, qRgb(0, 0, 0));
    Box(picker, 1, t + 1, 22, t + 22, qRgb(255, 255, 255));
    Box(picker, 2, t + 2, 21, t + 21, qRgb(0, 0, 0));
    return picker;
}

void ExpectEveryPartIsThatOfTheWhole(const QImage& whole,
                                     const std::function<QImage(const QRect&)>& render,
                                     QRandomGenerator& random, int count, const QRect& origins,
                                     QSize largest) {
    for (int i = 0; i < count; ++i) {
        // QRect's right() and bottom() are inclusive while bounded() leaves out its upper limit,
        // hence the + 1.
        const QRect rect(random.bounded(origins.left(), origins.right() + 1),
                         random.bounded(origins.top(), origins.bottom() + 1),
                         1 + random.bounded(largest.width()), 1 + random.bounded(largest.height()));
        SCOPED_TRACE(testing::Message() << "rect " << rect.x() << "," << rect.y() << " "
                                        << rect.width() << "x" << rect.height());
        const QImage part = render(rect);
        const QRect clipped = rect & whole.rect();
        if (clipped.isEmpty()) {
            // A failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_TRUE(part.isNull());
            continue;
        }
        ASSERT_EQ(part.convertToFormat(QImage::Format_RGB32), whole.copy(clipped));
    }
}

QImage ReferenceOfShownView(const Editor& editor) {
    const ShownView& shown = editor.shown;
    return ReferenceView(editor.layer, shown.zoom, shown.grid,
                         shown.cursorShown ? std::optional<CellBox>(shown.cursorBox)
                                           : std::nullopt);
}

void ScreenHost::reset() {
    // Sized by state.zoom, whereas updateMapView goes by shown.zoom; if the sizes differ, the next
    // repaint request makes the screen anew.
    screen = QImage(ViewSize(editor_.layer, editor_.state.zoom), QImage::Format_RGB32);
    screen.fill(Qt::black);
}

void ScreenHost::updateMapView(const QRect& rect) {
    RecordingViewHost::updateMapView(rect);
    if (screen.size() != ViewSize(editor_.layer, editor_.shown.zoom)) {
        // A zoom change resizes the canvas: everything is exposed.
        screen = QImage(ViewSize(editor_.layer, editor_.shown.zoom), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter p(&screen);
        p.drawImage(0, 0, RenderShownView(editor_, screen.rect()));
        return;
    }
    QPainter p(&screen);
    p.drawImage(rect.topLeft(), RenderShownView(editor_, rect));
}

void OpenTestMap(Editor& editor, int width, int height, int tiles) {
    editor.tileset.image = MakeTilesetImage(tiles);
    editor.tileset.hasAlpha = false;
    ResetMapDocument(editor.doc, "town", width, height);
    editor.docState = DocumentState::Unsaved;
    editor.state.zoom = 1;
    editor.state.gridVisible = 0;
    editor.state.mouseInside = 1;
    OpenMapInView(editor);
}
