// Cells drawn into LayerImage and into the screenshot's bands: a tile's 8 x 8 block a cell,
// a row of pixels at a time.
#include "view/render.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TileBlocks BlocksOf(const Tileset& tileset) {
    TileBlocks blocks;
    blocks.count = tileset.fullTiles();
    if (blocks.count > 0) {
        blocks.bits = tileset.image.constBits();
        blocks.stride = tileset.image.bytesPerLine();
    }
    blocks.alpha = tileset.hasAlpha;
    return blocks;
}

namespace {

// Tile t over the 8 x 8 pixels at `cellTop` of a Format_RGB32 image with `stride` bytes a line.
void PaintTile(const TileBlocks& tiles, int32_t t, uchar* cellTop, qsizetype stride) {
    if (t < 0 || t >= tiles.count) {
        // No full 8 x 8 block in the tileset: black.
        for (int row = 0; row < 8; ++row) {
            auto* target = reinterpret_cast<QRgb*>(cellTop + row * stride);
            std::fill(target, target + 8, kCellBlack);
        }
        return;
    }
    const uchar* sourceTop = tiles.bits + qsizetype(8 * t) * tiles.stride;
    for (int row = 0; row < 8; ++row) {
        auto* target = reinterpret_cast<QRgb*>(cellTop + row * stride);
        const auto* source = reinterpret_cast<const QRgb*>(sourceTop + row * tiles.stride);
        if (!tiles.alpha) {
            std::memcpy(target, source, 8 * sizeof(QRgb));
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            // Premultiplied source over an opaque target.
            const QRgb s = source[i];
            const uint ia = 255 - qAlpha(s);
            const QRgb d = target[i];
            target[i] =
                qRgb(qRed(s) + (qRed(d) * ia + 127) / 255, qGreen(s) + (qGreen(d) * ia + 127) / 255,
                     qBlue(s) + (qBlue(d) * ia + 127) / 255);
        }
    }
}

// The 8 pixels of row `row` of tile t (black for a tile without a full block).
const QRgb* TileRow(const TileBlocks& tiles, int32_t t, int row) {
    static const QRgb kBlackRow[8] = {kCellBlack, kCellBlack, kCellBlack, kCellBlack,
                                      kCellBlack, kCellBlack, kCellBlack, kCellBlack};
    if (t < 0 || t >= tiles.count)
        return kBlackRow;
    return reinterpret_cast<const QRgb*>(tiles.bits + (qsizetype(8 * t) + row) * tiles.stride);
}

// Runs this long are written past the caches: a large fill would otherwise first read every
// line it overwrites.
constexpr int kStreamedCells = 32;

// `cells` copies of the 8 pixels at `pattern`, side by side from `target`.
void RepeatPattern(uchar* target, const QRgb* pattern, int cells) {
#if defined(__SSE2__)
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + 4));
    if (cells >= kStreamedCells && (reinterpret_cast<uintptr_t>(target) & 15) == 0) {
        for (int i = 0; i < cells; ++i, target += 32) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(target), low);
            _mm_stream_si128(reinterpret_cast<__m128i*>(target + 16), high);
        }
        return;
    }
    for (int i = 0; i < cells; ++i, target += 32) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16), high);
    }
#else
    for (int i = 0; i < cells; ++i, target += 32)
        std::memcpy(target, pattern, 32);
#endif
}

} // namespace

CellPainter::CellPainter(Editor& editor) : editor_(editor), tiles_(BlocksOf(editor.tileset)) {
    QImage& layer = editor.layer;
    if (!layer.isNull()) {
        bits_ = layer.bits();
        stride_ = layer.bytesPerLine();
        columns_ = layer.width() / 8;
        rows_ = layer.height() / 8;
    }
}

CellPainter::~CellPainter() {
    if (maxX_ < minX_)
        return;
    const QRect drawn(8 * minX_, 8 * minY_, 8 * (maxX_ - minX_ + 1), 8 * (maxY_ - minY_ + 1));
    editor_.shown.pendingLayerRect |= drawn;
}

void CellPainter::draw(int32_t x, int32_t y) {
    // Cells outside the map, or outside LayerImage, are ignored.
    if (!editor_.doc.contains(x, y) || x >= columns_ || y >= rows_)
        return;
    uchar* cellTop =
        bits_ + qsizetype(8 * y) * stride_ + qsizetype(8 * x) * qsizetype(sizeof(QRgb));
    PaintTile(tiles_, editor_.doc.tiles.at(x, y), cellTop, stride_);
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

void CellPainter::drawRun(int32_t y, int32_t x0, int32_t x1) {
    const MapDocument& doc = editor_.doc;
    x0 = std::max(x0, 0);
    x1 = std::min({x1, doc.width - 1, columns_ - 1});
    if (y < 0 || y >= doc.height || y >= rows_ || x0 > x1)
        return;
    if (tiles_.alpha) {
        // A blend reads what it covers: cell by cell.
        for (int32_t x = x0; x <= x1; ++x)
            draw(x, y);
        return;
    }
    const Grid& grid = doc.tiles;
    uchar* const rowTop = bits_ + qsizetype(8 * y) * stride_;
    bool streamed = false;
    for (int32_t x = x0; x <= x1;) {
        const int32_t t = grid.at(x, y);
        int32_t end = x + 1;
        while (end <= x1 && grid.at(end, y) == t)
            ++end;
        const int cells = int(end - x);
        uchar* target = rowTop + qsizetype(8 * x) * qsizetype(sizeof(QRgb));
        for (int row = 0; row < 8; ++row)
            RepeatPattern(target + row * stride_, TileRow(tiles_, t, row), cells);
        streamed |= cells >= kStreamedCells;
        x = end;
    }
#if defined(__SSE2__)
    // Streamed pixels are in memory before anything, on any thread, reads them.
    if (streamed)
        _mm_sfence();
#endif
    minX_ = std::min(minX_, x0);
    maxX_ = std::max(maxX_, x1);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
}

MarkedCells::MarkedCells(int32_t left, int32_t top, int32_t right, int32_t bottom)
    : left_(left), top_(top), width_(std::max(0, right - left + 1)),
      height_(std::max(0, bottom - top + 1)) {
    bits_.resize((size_t(width_) * size_t(height_) + 63) / 64);
}

void MarkedCells::draw(CellPainter& painter) const {
    const auto marked = [this](size_t bit) { return (bits_[bit / 64] >> (bit % 64) & 1) != 0; };
    for (int32_t row = 0; row < height_; ++row) {
        const size_t rowBit = size_t(row) * size_t(width_);
        for (int32_t x = 0; x < width_;) {
            if (!marked(rowBit + size_t(x))) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end + 1 < width_ && marked(rowBit + size_t(end) + 1))
                ++end;
            painter.drawRun(top_ + row, left_ + x, left_ + end);
            x = end + 1;
        }
    }
}

void DrawCell(Editor& editor, int32_t x, int32_t y) {
    CellPainter(editor).draw(x, y);
}

void DrawAllCells(Editor& editor) {
    if (editor.layer.isNull()) {
        RefreshView(editor);
        return;
    }
    {
        // Row by row: the cells do not overlap, so the order only matters to the memory cache.
        // The painter records what it drew when it goes away, so it must be gone before the
        // refresh asks for the repaint.
        CellPainter painter(editor);
        for (int32_t y = 0; y < editor.doc.height; ++y)
            painter.drawRun(y, 0, editor.doc.width - 1);
    }
    RefreshView(editor);
}

bool LayerSizeFits(int32_t width, int32_t height) {
    if (width < 1 || height < 1)
        return false;
    const int64_t w = int64_t(width) * 8, h = int64_t(height) * 8;
    return w <= 0x7fffffff / 8 && h <= 0x7fffffff / 8;
}

QImage BlackLayer(int32_t width, int32_t height) {
    if (!LayerSizeFits(width, height))
        return QImage();
    QImage layer(width * 8, height * 8, QImage::Format_RGB32);
    if (!layer.isNull())
        layer.fill(0xff000000);
    return layer;
}

bool DrawCellRow(const MapDocument& doc, const Tileset& tileset, int32_t y, QImage& band) {
    if (y < 0 || y >= doc.height || !LayerSizeFits(doc.width, doc.height) ||
        band.format() != QImage::Format_RGB32 || band.width() != doc.width * 8 ||
        band.height() != 8)
        return false;
    const TileBlocks tiles = BlocksOf(tileset);
    // Without alpha every cell covers its pixels, so only a blend sees the black beneath.
    if (tiles.alpha)
        band.fill(kCellBlack);
    uchar* bits = band.bits();
    const qsizetype stride = band.bytesPerLine();
    for (int32_t x = 0; x < doc.width; ++x)
        PaintTile(tiles, doc.tiles.at(x, y), bits + qsizetype(8 * x) * qsizetype(sizeof(QRgb)),
                  stride);
    return true;
}
