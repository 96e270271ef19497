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

// The largest tileset accepted: 65,536 tiles in a column 8 pixels wide, or the same number of
// pixels in a wider image, at most 2,048 pixels wide. A bitmap whose header claims more is
// refused before any pixel is decoded, whatever its encoding.
constexpr qint64 kMaxTilesetWidth = 2048;
constexpr qint64 kMaxTilesetHeight = 65536 * 8;
constexpr qint64 kMaxTilesetPixels = 8 * kMaxTilesetHeight;

// Loads a BMP of any depth. Returns false (and leaves `out` unchanged) when the file is
// missing, unreadable, not a regular file, not a bitmap or larger than the bound above, with
// the reason in `error`.
bool LoadTileset(const QString& path, Tileset& out, QString* error = nullptr);
