#include "tests/view_fixture.h"

#include <QPainter>

namespace {

void Put(QImage& image, int x, int y, QRgb colour) {
    if (image.rect().contains(x, y))
        image.setPixel(x, y, colour);
}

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
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            view.setPixel(x, y, layer.pixel(x / zoom, y / zoom));
    const int s = 8 * zoom;
    if (grid) {
        for (int k = 1; k * s <= view.height(); ++k)
            for (int x = 0; x <= view.width(); ++x)
                Put(view, x, k * s, qRgb(192, 192, 192));
        for (int k = 1; k * s <= view.width(); ++k)
            for (int y = 0; y <= view.height(); ++y)
                Put(view, k * s, y, qRgb(192, 192, 192));
    }
    if (cursor) {
        const int x = s * cursor->cell.x, y = s * cursor->cell.y;
        const int w = s * cursor->columns, h = s * cursor->rows;
        Box(view, x, y, x + w, y + h, qRgb(0, 0, 0));
        Box(view, x + 1, y + 1, x + w - 1, y + h - 1, qRgb(255, 255, 255));
        Box(view, x + 2, y + 2, x + w - 2, y + h - 2, qRgb(0, 0, 0));
    }
    return view;
}

QImage ReferenceOfShownView(const Editor& editor) {
    const ShownView& shown = editor.shown;
    return ReferenceView(editor.layer, shown.zoom, shown.grid,
                         shown.cursorShown ? std::optional<CellBox>(shown.cursorBox)
                                           : std::nullopt);
}

void ScreenHost::reset() {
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
