#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

struct Tileset;

// An artist's image of tiles and the tileset's one column, each made from the other.
//
// A grid image (PNG, BMP, GIF, any kind Qt reads) is cut into 8 x 8 tiles, left to right,
// then top to bottom, and the tiles are stacked in that order: tile t of the grid is tile t
// of the column. Tiles at the grid's end that are fully transparent (alpha 0 everywhere) are
// left out, as they are the cells that a grid of more tiles than the tileset holds has past
// its last tile; this also makes column -> grid -> column give the column back.

// The image at `path` as ARGB32, read only when it is a regular file whose width and height
// are multiples of 8 and which holds at most as many pixels as the largest tileset (checked
// from its header, before any pixel is decoded). Otherwise false, with the reason (the size
// included) in `error`.
bool ReadTileGrid(const QString& path, QImage& grid, QString* error = nullptr);

// The one-column tileset of a grid whose sides are multiples of 8: Format_RGB32 when every
// pixel is fully opaque, else Format_ARGB32. False when the grid holds more tiles than a
// tileset may (65,536) or only fully transparent ones.
bool ColumnFromGrid(const QImage& grid, QImage& column, QString* error = nullptr);

// The bitmap file of a column: 24 bits per pixel (a 40-byte header, bottom-up rows) for an
// opaque one; 32 bits with an alpha channel (a 124-byte header with its channel masks) when
// any pixel is not fully opaque. Brindle's tileset reader and Qt's read both back pixel for
// pixel.
QByteArray TilesetBitmapBytes(const QImage& column);

// The tiles of a tileset laid out left to right, then top to bottom, `columns` a row (fewer
// when it holds fewer tiles). The cells past the last tile are fully transparent, and so the
// image has an alpha channel (Format_ARGB32) when it has such cells or the tileset has one;
// otherwise it is Format_RGB32.
QImage GridFromTileset(const Tileset& tileset, int columns);

// The most tiles a tileset holds, and so the most a row of the grid may hold.
inline constexpr int kMaxTilesetTiles = 65536;

// The bytes of the sample project's tileset, built into the program.
QByteArray SampleTilesetBytes();
