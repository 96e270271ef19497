#pragma once

#include "view/editor.h"

#include <QImage>
#include <QRect>
#include <climits>
#include <optional>
#include <vector>

constexpr QRgb kGridGrey = 0xffc0c0c0;
// The black of cells without a tile and of a new LayerImage, and of the cursor box.
constexpr QRgb kCellBlack = 0xff000000;

// The view of the map: LayerImage scaled by `zoom` through pixel replication, the grid on
// the first pixel row and column of every cell but those of the first row and column, and
// the cursor box over it. Renders only `rect` (view pixels, clipped to the view); the result
// is rect-sized and equals that part of the whole view image pixel for pixel.
QImage RenderViewRect(const QImage& layer, int zoom, bool grid, std::optional<CellBox> cursor,
                      const QRect& rect);
// The same rendered into the top-left corner of `target` (Format_RGB32, at least as large as
// the part of `rect` inside the view), so that one image can serve every paint. Returns the
// view rectangle rendered; an empty one when nothing was (`rect` outside the view, or
// `target` too small or of another format).
QRect RenderViewRectInto(QImage& target, const QImage& layer, int zoom, bool grid,
                         std::optional<CellBox> cursor, const QRect& rect);

// `area` of a 32-bit picture scaled by `scale` through pixel replication, as an image of
// `format`: pixel (x, y) of the scaled picture is pixel (x / scale, y / scale - sourceTop) of
// `source`, which need hold only the rows behind `area`. With `opaque` every pixel's alpha is
// made 255.
QImage ScaleByReplication(const QImage& source, int sourceTop, int scale, const QRect& area,
                          QImage::Format format, bool opaque);
// The same written into the top-left corner of `target`, a 32-bit image at least the size
// of `area`.
void ScaleByReplicationInto(QImage& target, const QImage& source, int sourceTop, int scale,
                            const QRect& area, bool opaque);

// The size of the view at the given zoom, and the view rectangle a cursor box touches.
QSize ViewSize(const QImage& layer, int zoom);
// MapCanvas's size for the map at this zoom: 8 * zoom pixels a cell, within a widget's limits.
QSize MapCanvasSize(const MapDocument& doc, int zoom);
QRect CursorBoxRect(int zoom, const CellBox& box);

// Draws cell (x, y)'s tile into LayerImage; cells outside the map are ignored. A tile with no
// full 8 x 8 block in the tileset is drawn black; a tileset with alpha blends over the cell.
void DrawCell(Editor& editor, int32_t x, int32_t y);

// The tileset's blocks as the drawing reads them: `count` full 8 x 8 tiles from `bits`.
struct TileBlocks {
    const uchar* bits = nullptr;
    qsizetype stride = 0;
    int count = 0;
    bool alpha = false;
};
TileBlocks BlocksOf(const Tileset& tileset);

// DrawCell for many cells in a row: the images are looked up once. The cells drawn count as
// changed for the next refresh when the painter goes away.
class CellPainter {
  public:
    explicit CellPainter(Editor& editor);
    ~CellPainter();
    CellPainter(const CellPainter&) = delete;
    CellPainter& operator=(const CellPainter&) = delete;
    void draw(int32_t x, int32_t y);
    // draw() of the cells x0 to x1 of row y, a row of pixels at a time: cells of one tile
    // side by side are written as one run.
    void drawRun(int32_t y, int32_t x0, int32_t x1);

  private:
    Editor& editor_;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int columns_ = 0, rows_ = 0; // cells that LayerImage has room for
    TileBlocks tiles_;
    int32_t minX_ = INT32_MAX, maxX_ = INT32_MIN, minY_ = INT32_MAX, maxY_ = INT32_MIN;
};
// Cells to be drawn, marked one by one in any order within a rectangle of cells, then drawn
// a row at a time in runs (LayerImage is laid out by rows), each once.
class MarkedCells {
  public:
    MarkedCells(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A cell outside the rectangle is ignored.
    void mark(int32_t x, int32_t y) {
        if (x < left_ || y < top_ || x - left_ >= width_ || y - top_ >= height_)
            return;
        const size_t bit = size_t(y - top_) * size_t(width_) + size_t(x - left_);
        bits_[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    void draw(CellPainter& painter) const;

  private:
    int32_t left_, top_, width_, height_;
    std::vector<uint64_t> bits_; // row by row
};

// Every cell, then RefreshView, which repaints what was drawn.
void DrawAllCells(Editor& editor);

// Whether a map of this size has pixels and is not too large for a LayerImage.
bool LayerSizeFits(int32_t width, int32_t height);

// LayerImage for a map of this size: 8 pixels per cell, every pixel black. A null image for
// a map without pixels or one too large for an image.
QImage BlackLayer(int32_t width, int32_t height);

// One row of cells of the LayerImage that OpenMapInView makes for `doc`: `band` (8 pixels
// per cell wide, 8 high, Format_RGB32) is made black and cell row y is drawn into it as
// DrawAllCells draws it. Returns false, leaving `band` as it was, when the band does not
// have that size or y is outside the map.
bool DrawCellRow(const MapDocument& doc, const Tileset& tileset, int32_t y, QImage& band);

// Opens the document into the view: a black LayerImage of its size, the view shown afresh,
// and every cell drawn (DrawAllCells). Returns false when the map is too large for an image
// (LayerImage is then null and nothing is drawn). The editor, the benchmarks and the tests
// open a map this one way; brindle-cli makes no LayerImage: its screenshot draws the same
// cells one row at a time (DrawCellRow, WriteMapScreenshot).
bool OpenMapInView(Editor& editor);
// Shows the view without the cursor box, or with the box on cursorCell (the stamp's outline
// while one is held, the captured rectangle while the right button drags). Only what changed
// since the last refresh is repainted.
void RefreshView(Editor& editor);
void RefreshViewWithCursor(Editor& editor);

// What the canvas shows now: the view as the last refresh left it.
QImage RenderShownView(const Editor& editor, const QRect& rect);
QRect RenderShownViewInto(QImage& target, const Editor& editor, const QRect& rect);
