#include "view/picker.h"

#include <algorithm>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;

void Outline(QImage& image, int left, int top, int right, int bottom, QRgb colour) {
    const auto put = [&](int x, int y) {
        if (image.rect().contains(x, y))
            image.setPixel(x, y, colour);
    };
    for (int x = left; x <= right; ++x)
        put(x, top);
    for (int y = top; y <= bottom; ++y)
        put(left, y);
    for (int y = top; y <= bottom; ++y)
        put(right, y);
    for (int x = left; x <= right; ++x)
        put(x, bottom);
}

} // namespace

QImage ScaleByReplication(const QImage& image, int factor) {
    if (image.isNull() || factor < 1)
        return QImage();
    // The tileset is already 32-bit (opaque or premultiplied); other images are converted.
    const QImage source =
        image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(source.width() * factor, source.height() * factor, source.format());
    for (int y = 0; y < out.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y / factor));
        auto* t = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            t[x] = s[x / factor];
    }
    return out;
}

int TileCount(const Tileset& tileset) {
    return (tileset.image.height() + 7) / 8;
}

void DrawTilePicker(Editor& editor) {
    QImage picture = ScaleByReplication(editor.tileset.image, 3);
    // Box coordinates in 64 bits: any selected tile index is allowed.
    const int64_t t = 24 * int64_t(editor.state.selectedTile);
    if (t >= -24 && t < picture.height()) {
        const int top = int(t);
        Outline(picture, 0, top, 23, top + 23, kBlack);
        Outline(picture, 1, top + 1, 22, top + 22, kWhite);
        Outline(picture, 2, top + 2, 21, top + 21, kBlack);
    }
    editor.pickerPicture = picture;
    if (editor.host)
        editor.host->updatePicker();
}

void HandlePickerEvent(Editor& editor, CanvasEvent kind, QPoint position) {
    const int t = position.y() / 24;
    if (kind != CanvasEvent::LeftClick || editor.state.mouseInside == 0)
        return;
    if (position.y() < 0 || t >= TileCount(editor.tileset))
        return;
    editor.state.selectedTile = t;
    if (editor.host) {
        editor.host->setStatusTileText(QStringLiteral("Tile #%1").arg(t));
        if (editor.tileset.hasTile(t))
            editor.host->setStatusTileImage(
                ScaleByReplication(editor.tileset.image.copy(0, 8 * t, 8, 8), 2));
    }
    DrawTilePicker(editor);
}
