#include "view/render.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;

// Sets the pixels of view row y from x0 to x1 inclusive, clipped to the image's window.
struct Canvas {
    uchar* bits;
    qsizetype stride;
    QPoint origin;
    QRect clip; // view pixels that may be drawn: the image's window within the view

    QRgb* at(int x, int y) const {
        return reinterpret_cast<QRgb*>(bits + qsizetype(y - origin.y()) * stride) +
               (x - origin.x());
    }
    void hline(int x0, int x1, int y, QRgb colour) {
        if (y < clip.top() || y > clip.bottom())
            return;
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
    const QRect window(origin, drawn.boundedTo(image.size()));
    return Canvas{image.bits(), image.bytesPerLine(), origin,
                  window.intersected(QRect(QPoint(0, 0), viewSize))};
}

void GridOn(const Canvas& canvas, QSize viewSize, int zoom) {
    Canvas c = canvas;
    if (zoom < 1 || c.clip.isEmpty())
        return;
    const int s = 8 * zoom;
    const int wv = viewSize.width(), hv = viewSize.height();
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
    c.box(x, y, x + w, y + h, kBlack);
    c.box(x + 1, y + 1, x + w - 1, y + h - 1, kWhite);
    c.box(x + 2, y + 2, x + w - 2, y + h - 2, kBlack);
}

// The view pixels a cursor box covers that a repaint must bring back when it comes or goes:
// the whole box for one cell, the bands under its three outlines for a larger box, whose
// inside it does not touch. Returns how many rectangles it wrote.
int CursorBoxBands(int zoom, const CellBox& box, QRect bands[4]) {
    const QRect whole = CursorBoxRect(zoom, box);
    if (box.columns <= 1 && box.rows <= 1) {
        bands[0] = whole;
        return 1;
    }
    constexpr int kDepth = 3; // the three outlines
    bands[0] = QRect(whole.left(), whole.top(), whole.width(), kDepth);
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
    return zoom < 1 ? QSize() : QSize(layer.width() * zoom, layer.height() * zoom);
}

QRect CursorBoxRect(int zoom, const CellBox& box) {
    const int s = 8 * zoom;
    return QRect(s * box.cell.x, s * box.cell.y, s * box.columns + 1, s * box.rows + 1);
}

namespace {

// Row `target` of `width` pixels starting at scaled x `left`, from `sourceRow`: the part of
// the first source pixel inside, whole source pixels, then the part of the last.
template <int kScale>
void ReplicateRow(const QRgb* sourceRow, QRgb* target, int left, int width, QRgb alpha) {
    const int right = left + width - 1;
    int x = left;
    int sx = x / kScale;
    QRgb* t = target;
    if (x % kScale != 0) {
        const QRgb colour = sourceRow[sx++] | alpha;
        for (const int end = std::min(right, sx * kScale - 1); x <= end; ++x)
            *t++ = colour;
    }
#if defined(__SSE2__)
    // Four source pixels at a time: 4 · kScale target pixels in kScale stores.
    if constexpr (kScale == 2 || kScale == 3) {
        const __m128i a = _mm_set1_epi32(int(alpha));
        for (; x + 4 * kScale - 1 <= right; x += 4 * kScale, sx += 4) {
            const __m128i v =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceRow + sx)), a);
            auto* out = reinterpret_cast<__m128i*>(t);
            if constexpr (kScale == 2) {
                _mm_storeu_si128(out, _mm_unpacklo_epi32(v, v));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(v, v));
            } else {
                _mm_storeu_si128(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
                _mm_storeu_si128(out + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
                _mm_storeu_si128(out + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            }
            t += 4 * kScale;
        }
    }
#endif
    for (; x + kScale - 1 <= right; x += kScale, ++sx) {
        const QRgb colour = sourceRow[sx] | alpha;
        for (int i = 0; i < kScale; ++i)
            *t++ = colour;
    }
    if (x <= right) {
        const QRgb colour = sourceRow[sx] | alpha;
        for (; x <= right; ++x)
            *t++ = colour;
    }
}

using RowReplicator = void (*)(const QRgb*, QRgb*, int, int, QRgb);

void ReplicateAnyRow(const QRgb* sourceRow, QRgb* target, int left, int width, QRgb alpha,
                     int scale) {
    const int right = left + width - 1;
    for (int x = left; x <= right; ++x)
        *target++ = sourceRow[x / scale] | alpha;
}

} // namespace

void ScaleByReplicationInto(QImage& target, const QImage& source, int sourceTop, int scale,
                            const QRect& area, bool opaque) {
    const int width = area.width();
    const QRgb alpha = opaque ? 0xff000000 : 0;
    const RowReplicator fixed = scale == 1   ? ReplicateRow<1>
                                : scale == 2 ? ReplicateRow<2>
                                : scale == 3 ? ReplicateRow<3>
                                             : nullptr;
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    int lastSourceY = -1;
    const QRgb* previous = nullptr;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y - area.top()) * stride);
        const int sy = y / scale;
        if (sy == lastSourceY) {
            std::memcpy(row, previous, size_t(width) * sizeof(QRgb));
        } else {
            const auto* sourceRow =
                reinterpret_cast<const QRgb*>(source.constScanLine(sy - sourceTop));
            if (fixed)
                fixed(sourceRow, row, area.left(), width, alpha);
            else
                ReplicateAnyRow(sourceRow, row, area.left(), width, alpha, scale);
            lastSourceY = sy;
        }
        previous = row;
    }
}

QImage ScaleByReplication(const QImage& source, int sourceTop, int scale, const QRect& area,
                          QImage::Format format, bool opaque) {
    QImage out(area.size(), format);
    if (!out.isNull())
        ScaleByReplicationInto(out, source, sourceTop, scale, area, opaque);
    return out;
}

QRect RenderViewRectInto(QImage& target, const QImage& layer, int zoom, bool grid,
                         std::optional<CellBox> cursor, const QRect& rect) {
    const QSize viewSize = ViewSize(layer, zoom);
    const QRect area = rect.intersected(QRect(QPoint(0, 0), viewSize));
    if (area.isEmpty() || target.format() != QImage::Format_RGB32 ||
        target.width() < area.width() || target.height() < area.height())
        return QRect();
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
    const QRect area = rect.intersected(QRect(QPoint(0, 0), ViewSize(layer, zoom)));
    if (area.isEmpty())
        return QImage();
    QImage out(area.size(), QImage::Format_RGB32);
    if (!out.isNull())
        RenderViewRectInto(out, layer, zoom, grid, cursor, area);
    return out;
}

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
            std::fill(target, target + 8, kBlack);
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
    static const QRgb kBlackRow[8] = {kBlack, kBlack, kBlack, kBlack,
                                      kBlack, kBlack, kBlack, kBlack};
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
        band.fill(kBlack);
    uchar* bits = band.bits();
    const qsizetype stride = band.bytesPerLine();
    for (int32_t x = 0; x < doc.width; ++x)
        PaintTile(tiles, doc.tiles.at(x, y), bits + qsizetype(8 * x) * qsizetype(sizeof(QRgb)),
                  stride);
    return true;
}

bool OpenMapInView(Editor& editor) {
    editor.layer = BlackLayer(editor.doc.width, editor.doc.height);
    editor.shown = ShownView{};
    DrawAllCells(editor);
    return !editor.layer.isNull();
}

void RefreshView(Editor& editor) {
    Refresh(editor, false);
}

void RefreshViewWithCursor(Editor& editor) {
    Refresh(editor, true);
}
