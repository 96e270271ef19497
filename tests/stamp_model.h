#pragma once

#include "view/canvas_event.h"
#include "view/editor_state.h"

#include <optional>
#include <set>
#include <utility>
#include <vector>

// A plain model of the tools with stamps, the pointer always inside: the right button picks
// or captures, the Pen stamps once per cell reached, the Square repeats the stamp from its
// anchor, the Fill from the map's origin (searching its region breadth first and starting no
// new fill on a cell this stroke's fills reached). Cells are column first, as in Grid.
class PlainStampEdits {
  public:
    struct Stamp {
        int columns = 0, rows = 0;
        std::vector<int32_t> tiles; // column first
        int32_t at(int x, int y) const { return tiles[size_t(x) * size_t(rows) + size_t(y)]; }
    };

    PlainStampEdits(int width, int height)
        : width(width), height(height), tiles(size_t(width) * size_t(height), 0) {}

    int32_t& at(Cell c) { return tiles[size_t(c.x) * size_t(height) + size_t(c.y)]; }
    int32_t at(Cell c) const { return tiles[size_t(c.x) * size_t(height) + size_t(c.y)]; }

    // An event at a map cell, or off the map for nullopt.
    void event(CanvasEvent kind, std::optional<Cell> cell) {
        if (!cell || kind == CanvasEvent::LeftUp) {
            end();
            return;
        }
        if (kind == CanvasEvent::LeftDown || drawing) {
            endCapture();
            drawing = true;
            paint(*cell);
            showCursor(*cell);
            return;
        }
        if (kind == CanvasEvent::RightDown) {
            capture = Capture{*cell, *cell, selected};
            stamp.reset();
            selected = at(*cell);
            showCursor(*cell);
        } else if (kind == CanvasEvent::RightUp) {
            endCapture();
            cursor.reset();
        } else if (kind == CanvasEvent::Move && capture) {
            capture->corner = *cell;
            selected = capture->anchor == capture->corner ? at(capture->anchor) : capture->before;
            showCursor(*cell);
        }
    }

    // A click in the picker on tile t.
    void pickerClick(int32_t t) {
        selected = t;
        stamp.reset();
        statusTile = t;
    }

    // The map as shown: the tiles with a Square stroke's rectangle painted in.
    std::vector<int32_t> shown() const {
        std::vector<int32_t> cells = tiles;
        if (anchor)
            for (int x = rectangle.minX; x <= rectangle.maxX; ++x)
                for (int y = rectangle.minY; y <= rectangle.maxY; ++y)
                    cells[size_t(x) * size_t(height) + size_t(y)] = squareTile(x, y);
        return cells;
    }

    int width, height;
    std::vector<int32_t> tiles;
    int32_t selected = 0;
    ToolKind tool = ToolKind::Pen;
    std::optional<Stamp> stamp;
    std::optional<CellBox> cursor;     // the cursor box shown, if any
    std::optional<int32_t> statusTile; // what status field 0 shows
    std::vector<int32_t> scrolledTo;   // the tiles the picker scrolled to, in order
    bool drawing = false;
    bool capturing() const { return capture.has_value(); }

  private:
    struct Capture {
        Cell anchor, corner;
        int32_t before;
    };

    static int Wrap(int offset, int size) { return ((offset % size) + size) % size; }
    int32_t squareTile(int x, int y) const {
        if (!stamp)
            return selected;
        return stamp->at(Wrap(x - anchor->x, stamp->columns), Wrap(y - anchor->y, stamp->rows));
    }
    bool inside(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; }

    CellRect captured() const {
        return CellRect{std::min(capture->anchor.x, capture->corner.x),
                        std::max(capture->anchor.x, capture->corner.x),
                        std::min(capture->anchor.y, capture->corner.y),
                        std::max(capture->anchor.y, capture->corner.y)};
    }

    void showCursor(Cell c) {
        if (capture) {
            const CellRect r = captured();
            cursor = CellBox(Cell{r.minX, r.minY}, r.maxX - r.minX + 1, r.maxY - r.minY + 1);
        } else if (stamp) {
            cursor = CellBox(c, stamp->columns, stamp->rows);
        } else {
            cursor = CellBox(c);
        }
    }

    void paint(Cell c) {
        switch (tool) {
        case ToolKind::Pen:
            if (!stamp) {
                at(c) = selected;
            } else if (!lastPen || !(*lastPen == c)) {
                lastPen = c;
                for (int i = 0; i < stamp->columns; ++i)
                    for (int j = 0; j < stamp->rows; ++j)
                        if (inside(Cell{c.x + i, c.y + j}))
                            at(Cell{c.x + i, c.y + j}) = stamp->at(i, j);
            }
            break;
        case ToolKind::Square:
            if (!anchor)
                anchor = c;
            rectangle = CellRect{std::min(anchor->x, c.x), std::max(anchor->x, c.x),
                                 std::min(anchor->y, c.y), std::max(anchor->y, c.y)};
            break;
        case ToolKind::Fill: {
            const int32_t target = at(c);
            if (!stamp) {
                if (target != selected)
                    fillRegion(c, [&](Cell) { return selected; });
            } else if (!reached.count({c.x, c.y})) {
                fillRegion(
                    c, [&](Cell q) { return stamp->at(q.x % stamp->columns, q.y % stamp->rows); });
            }
            break;
        }
        }
    }

    // Every cell joined to c through cells of c's tile takes tileAt(cell).
    template <class F> void fillRegion(Cell c, F tileAt) {
        const int32_t target = at(c);
        std::set<std::pair<int, int>> seen{{c.x, c.y}};
        std::vector<Cell> queue{c};
        for (size_t i = 0; i < queue.size(); ++i) {
            const Cell q = queue[i];
            for (const Cell n :
                 {Cell{q.x + 1, q.y}, Cell{q.x - 1, q.y}, Cell{q.x, q.y + 1}, Cell{q.x, q.y - 1}})
                if (inside(n) && at(n) == target && seen.insert({n.x, n.y}).second)
                    queue.push_back(n);
        }
        for (const Cell q : queue) {
            at(q) = tileAt(q);
            reached.insert({q.x, q.y});
        }
    }

    void endCapture() {
        if (!capture)
            return;
        const CellRect r = captured();
        if (r.minX == r.maxX && r.minY == r.maxY) {
            scrolledTo.push_back(selected);
        } else {
            Stamp s;
            s.columns = r.maxX - r.minX + 1;
            s.rows = r.maxY - r.minY + 1;
            for (int x = r.minX; x <= r.maxX; ++x)
                for (int y = r.minY; y <= r.maxY; ++y)
                    s.tiles.push_back(at(Cell{x, y}));
            stamp = s;
            statusTile = s.tiles[0];
        }
        capture.reset();
    }

    void end() {
        endCapture();
        if (anchor) {
            const std::vector<int32_t> withRectangle = shown();
            tiles = withRectangle;
            anchor.reset();
        }
        drawing = false;
        lastPen.reset();
        reached.clear();
        cursor.reset();
    }

    std::optional<Capture> capture;
    std::optional<Cell> anchor; // the Square's
    CellRect rectangle;
    std::optional<Cell> lastPen;
    std::set<std::pair<int, int>> reached; // by this stroke's fills
};
