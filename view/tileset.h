#pragma once

#include <QImage>
#include <QString>

// The tileset: tiles of 8 x 8 pixels stacked in one column, tile t at (0, 8t).
// `image` is Format_RGB32 when opaque, Format_ARGB32_Premultiplied when the bitmap is a
// 32-bit one with at least one non-zero alpha byte (then `hasAlpha` is true).
struct Tileset {
    QImage image;
    bool hasAlpha = false;

    // The tiles with a full 8 x 8 block inside the image.
    int fullTiles() const { return image.width() >= 8 ? image.height() / 8 : 0; }
    bool hasTile(int32_t t) const { return t >= 0 && t < fullTiles(); }
};

// Loads a BMP of any depth. Returns false (and leaves `out` unchanged) when the file is
// missing, unreadable or not a bitmap, with the reason in `error`.
bool LoadTileset(const QString& path, Tileset& out, QString* error = nullptr);
