/*
 * Converts between an artist's grid of tiles and the tileset's single column, and encodes the
 * column as a bitmap file. For a new project the data runs from ReadTileGrid through
 * ColumnFromGrid to TilesetBitmapBytes; GridFromTileset goes the other way. Tiles are copied as
 * rows of 32-bit pixels, so each image is converted to such a format first. The format
 * ColumnFromGrid settles on, with or without alpha, decides which bitmap layout is written.
 */
#include "starter/tileset_image.h"

#include "io/error.h"
#include "io/regular_file.h"
#include "starter/starter_texts.h"
#include "view/tileset.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace {

constexpr int kTile = 8;

// The grid must have 32-bit pixels with alpha, and the whole tile at (x0, y0) must lie inside it;
// neither is checked here.
bool TileFullyTransparent(const QImage& grid, int x0, int y0) {
    for (int y = y0; y < y0 + kTile; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(grid.constScanLine(y));
        for (int x = x0; x < x0 + kTile; ++x)
            if (qAlpha(row[x]) != 0)
                return false;
    }
    return true;
}

// Writes the lowest byte first, as bitmap headers need on any machine: the value 24 in 2 bytes
// becomes 0x18, 0x00. The caller keeps `at + size` within the array.
void Put(QByteArray& out, qsizetype at, quint32 value, int size) {
    for (int i = 0; i < size; ++i)
        out[at + i] = char(value >> (8 * i) & 0xff);
}

} // namespace

bool ReadTileGrid(const QString& path, QImage& grid, QString* error) {
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return false;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!size.isValid()) {
        return Fail(error, kImageUnreadableReason.arg(reader.errorString()));
    }
    // isEmpty() is needed besides the remainders, since a side of 0 also divides by 8 without a
    // rest.
    if (size.width() % kTile != 0 || size.height() % kTile != 0 || size.isEmpty())
        return Fail(error, kImageNotTilesReason.arg(size.width()).arg(size.height()));
    // Multiplied as 64 bits: 65536 x 65536 would overflow an int and could slip under the limit.
    if (qint64(size.width()) * size.height() > kMaxTilesetPixels)
        return Fail(error, kImageTooLargeReason.arg(size.width())
                               .arg(size.height())
                               .arg(kMaxTilesetPixels)
                               .arg(kMaxTilesetTiles));
    QImage image;
    if (!reader.read(&image))
        return Fail(error, kImageUnreadableReason.arg(reader.errorString()));
    // The header's size is the size decoded, but a reader may still disagree with itself.
    if (image.width() % kTile != 0 || image.height() % kTile != 0)
        return Fail(error, kImageNotTilesReason.arg(image.width()).arg(image.height()));
    grid = image.convertToFormat(QImage::Format_ARGB32);
    // The conversion gives a null image when memory runs out; `grid` has been replaced by then.
    return !grid.isNull() || Fail(error, kImageUnreadableReason.arg(reader.errorString()));
}

bool ColumnFromGrid(const QImage& source, QImage& column, QString* error) {
    const QImage grid = source.convertToFormat(QImage::Format_ARGB32);
    const int across = grid.width() / kTile, down = grid.height() / kTile;
    qint64 tiles = qint64(across) * down;
    // The fully transparent cells at the end are no tiles.
    while (tiles > 0 && TileFullyTransparent(grid, int((tiles - 1) % across) * kTile,
                                             int((tiles - 1) / across) * kTile))
        --tiles;
    if (tiles == 0)
        return Fail(error, kImageNoTilesReason);
    // Checked after the trimming, so empty cells at the end don't count. It also keeps the height
    // below within an int.
    if (tiles > kMaxTilesetTiles)
        return Fail(error, kImageTooManyTilesReason.arg(tiles).arg(kMaxTilesetTiles));
    QImage out(kTile, int(tiles) * kTile, QImage::Format_ARGB32);
    if (out.isNull())
        return Fail(error, kImageTooLargeReason.arg(grid.width())
                               .arg(grid.height())
                               .arg(kMaxTilesetPixels)
                               .arg(kMaxTilesetTiles));
    bool opaque = true;
    for (qint64 t = 0; t < tiles; ++t) {
        // With 4 across, tile 6 is read from x 16, y 8 and goes to rows 48 to 55 of the column.
        const int x0 = int(t % across) * kTile, y0 = int(t / across) * kTile;
        for (int y = 0; y < kTile; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(grid.constScanLine(y0 + y)) + x0;
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(int(t) * kTile + y));
            std::memcpy(dst, src, kTile * sizeof(QRgb));
            for (int x = 0; x < kTile; ++x)
                opaque = opaque && qAlpha(src[x]) == 255;
        }
    }
    // Only relabels the pixels, which is allowed because both formats are 32 bits wide and each
    // alpha is already 255, as RGB32 expects.
    if (opaque)
        out.reinterpretAsFormat(QImage::Format_RGB32);
    // Set only on success; a refused grid leaves the caller's `column` as it was.
    column = out;
    return true;
}

QByteArray TilesetBitmapBytes(const QImage& source) {
    // Asks the format, not the pixels: an opaque image still labelled ARGB32 gets the 32-bit
    // layout.
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
        source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = image.width(), height = image.height();
    const int bytesPerPixel = alpha ? 4 : 3;
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, stored as 16. A
    // row of 8 pixels takes 24 and needs no padding.
    const qsizetype stride = (qsizetype(width) * bytesPerPixel + 3) / 4 * 4;
    // A BITMAPINFOHEADER for 24 bits; a BITMAPV5HEADER with its masks (BI_BITFIELDS) for the
    // alpha channel, which the 40-byte header has no place for.
    const qsizetype headerSize = alpha ? 124 : 40;
    const qsizetype offBits = 14 + headerSize;
    // The zero fill supplies the row padding and the header fields that are not set below.
    QByteArray out(offBits + stride * height, '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put(out, 2, quint32(out.size()), 4);
    Put(out, 10, quint32(offBits), 4);
    Put(out, 14, quint32(headerSize), 4);
    Put(out, 18, quint32(width), 4);
    Put(out, 22, quint32(height), 4); // positive: bottom-up rows
    Put(out, 26, 1, 2);
    Put(out, 28, quint32(bytesPerPixel * 8), 2);
    Put(out, 30, alpha ? 3 : 0, 4); // BI_BITFIELDS or BI_RGB
    Put(out, 34, quint32(stride * height), 4);
    Put(out, 38, 2835, 4); // 72 dpi
    Put(out, 42, 2835, 4);
    // These offsets lie past the 40-byte header, where the pixels of a 24-bit file begin (14 + 40
    // = 54), so they may be written only with the long header.
    if (alpha) {
        // The masks for red, green, blue and alpha match the order blue, green, red, alpha in
        // which the loop below stores the bytes.
        Put(out, 54, 0x00ff0000, 4);
        Put(out, 58, 0x0000ff00, 4);
        Put(out, 62, 0x000000ff, 4);
        Put(out, 66, 0xff000000, 4);
        Put(out, 70, 0x73524742, 4); // LCS_sRGB, "sRGB"
        Put(out, 122, 4, 4);         // LCS_GM_IMAGES
    }
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Turns the rows over: in an image 16 high, row 0 is stored as row 15 of the file.
        char* dst = out.data() + offBits + qsizetype(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            *dst++ = char(qBlue(src[x]));
            *dst++ = char(qGreen(src[x]));
            *dst++ = char(qRed(src[x]));
            if (alpha)
                *dst++ = char(qAlpha(src[x]));
        }
    }
    return out;
}

QImage GridFromTileset(const Tileset& tileset, int columns) {
    const int tiles = tileset.fullTiles();
    if (tiles <= 0 || columns <= 0)
        return QImage();
    const int across = std::min(columns, tiles);
    // Rounds up: 10 tiles, 4 across, need (10 + 3) / 4 = 3 rows, whose 12 cells leave 2 as filler.
    const int down = (tiles + across - 1) / across;
    const bool filler = qint64(across) * down > tiles;
    const QImage source = tileset.image.convertToFormat(QImage::Format_ARGB32);
    QImage grid(across * kTile, down * kTile, QImage::Format_ARGB32);
    if (grid.isNull())
        return QImage();
    // A new QImage's pixels are uninitialized, and the loop below never writes the filler cells.
    grid.fill(Qt::transparent);
    for (int t = 0; t < tiles; ++t) {
        const int x0 = (t % across) * kTile, y0 = (t / across) * kTile;
        for (int y = 0; y < kTile; ++y)
            std::memcpy(reinterpret_cast<QRgb*>(grid.scanLine(y0 + y)) + x0,
                        source.constScanLine(t * kTile + y), kTile * sizeof(QRgb));
    }
    if (!filler && !tileset.hasAlpha)
        grid.reinterpretAsFormat(QImage::Format_RGB32);
    return grid;
}

// The resource's initializer lives outside any namespace.
static void InitSampleTiles() {
    // Names the resource explicitly, so that it is registered even when it is linked in from a
    // static library.
    Q_INIT_RESOURCE(sample_tiles);
}

// Empty when the resource can't be opened, which MakeProject reports as a missing sample.
QByteArray SampleTilesetBytes() {
    InitSampleTiles();
    QFile file(QStringLiteral(":/sample/tiles.bmp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
