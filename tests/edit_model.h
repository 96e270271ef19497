#pragma once

#include "view/canvas_event.h"
#include "view/editor_state.h"

#include <QImage>
#include <algorithm>
#include <optional>
#include <vector>

// A plain model of what the tools do to the map: a stroke runs from a left button down to the
// button up or to an event off the map; Pen sets cells, Square keeps its rectangle apart until
// the stroke ends, Fill searches its region breadth first. Cells are stored column first, as
// in Grid, so `tiles` compares with Grid::cells directly.
class PlainEdits {
  public:
    PlainEdits(int width, int height)
        : width(width), height(height), tiles(size_t(width) * size_t(height), 0) {}

    int32_t& at(Cell c) { return tiles[size_t(c.x) * size_t(height) + size_t(c.y)]; }

    // An event at a map cell, or off the map for nullopt.
    void event(CanvasEvent kind, std::optional<Cell> cell) {
        if (!cell || kind == CanvasEvent::LeftUp) {
            end();
            return;
        }
        if (kind == CanvasEvent::LeftDown || drawing) {
            drawing = true;
            paint(*cell);
            return;
        }
        if (kind == CanvasEvent::RightDown)
            selected = at(*cell);
    }

    // The map as shown: the tiles with a Square stroke's rectangle painted in.
    std::vector<int32_t> shown() const {
        std::vector<int32_t> cells = tiles;
        if (anchor)
            ForRectangle(rectangle, [&](int x, int y) {
                cells[size_t(x) * size_t(height) + size_t(y)] = selected;
            });
        return cells;
    }

    int width, height;
    std::vector<int32_t> tiles;
    int32_t selected = 0;
    ToolKind tool = ToolKind::Pen;
    bool drawing = false;
    std::optional<Cell> anchor;
    CellRect rectangle; // the Square's rectangle while `anchor` is set
    CellRect dirty;     // every rectangle of the Square stroke

  private:
    template <class F> static void ForRectangle(const CellRect& r, F f) {
        for (int x = r.minX; x <= r.maxX; ++x)
            for (int y = r.minY; y <= r.maxY; ++y)
                f(x, y);
    }

    void paint(Cell c) {
        switch (tool) {
        case ToolKind::Pen:
            at(c) = selected;
            break;
        case ToolKind::Square: {
            if (!anchor) {
                anchor = c;
                dirty = CellRect{c.x, c.x, c.y, c.y};
            }
            rectangle = CellRect{std::min(anchor->x, c.x), std::max(anchor->x, c.x),
                                 std::min(anchor->y, c.y), std::max(anchor->y, c.y)};
            dirty = CellRect{
                std::min(dirty.minX, rectangle.minX), std::max(dirty.maxX, rectangle.maxX),
                std::min(dirty.minY, rectangle.minY), std::max(dirty.maxY, rectangle.maxY)};
            break;
        }
        case ToolKind::Fill: {
            const int32_t target = at(c);
            if (target == selected)
                break;
            std::vector<Cell> queue{c};
            at(c) = selected;
            for (size_t i = 0; i < queue.size(); ++i) {
                const Cell q = queue[i];
                for (const Cell n : {Cell{q.x + 1, q.y}, Cell{q.x - 1, q.y}, Cell{q.x, q.y + 1},
                                     Cell{q.x, q.y - 1}}) {
                    if (n.x >= 0 && n.y >= 0 && n.x < width && n.y < height && at(n) == target) {
                        at(n) = selected;
                        queue.push_back(n);
                    }
                }
            }
            break;
        }
        }
    }

    void end() {
        if (anchor) {
            ForRectangle(rectangle, [&](int x, int y) { at(Cell{x, y}) = selected; });
            anchor.reset();
        }
        drawing = false;
    }
};

// The plain model of the history: the whole map after every edit that changed a cell.
struct PlainHistory {
    std::vector<std::vector<int32_t>> states;
    size_t position = 0;

    explicit PlainHistory(const std::vector<int32_t>& start) : states{start} {}
    void edited(const std::vector<int32_t>& tiles) {
        if (tiles == states[position])
            return;
        states.resize(position + 1);
        states.push_back(tiles);
        ++position;
    }
    bool undo(std::vector<int32_t>& tiles) {
        if (position == 0)
            return false;
        tiles = states[--position];
        return true;
    }
    bool redo(std::vector<int32_t>& tiles) {
        if (position + 1 == states.size())
            return false;
        tiles = states[++position];
        return true;
    }
};

// LayerImage drawn the plain way: every cell's 8 x 8 block copied pixel by pixel from an
// opaque tileset, black for a tile without a full block.
inline QImage PlainLayer(const QImage& tileset, int width, int height,
                         const std::vector<int32_t>& cells) {
    QImage layer(8 * width, 8 * height, QImage::Format_RGB32);
    const int tiles = tileset.height() / 8;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const int32_t t = cells[size_t(x) * size_t(height) + size_t(y)];
            for (int py = 0; py < 8; ++py)
                for (int px = 0; px < 8; ++px)
                    layer.setPixel(8 * x + px, 8 * y + py,
                                   t >= 0 && t < tiles ? tileset.pixel(px, 8 * t + py)
                                                       : qRgb(0, 0, 0));
        }
    return layer;
}
