#include "view/tools.h"

#include "view/picker.h"
#include "view/region_fill.h"
#include "view/render.h"
#include "view/stamp.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Writes a tile into the map and records the change for undo.
void SetTile(Editor& editor, int32_t x, int32_t y, int32_t tile) {
    editor.history.writeCell(editor.doc.tiles, x, y, tile);
}

void Pen(Editor& editor, Cell c) {
    SetTile(editor, c.x, c.y, editor.state.selectedTile);
    DrawCell(editor, c.x, c.y);
    RefreshViewWithCursor(editor);
}

constexpr CellRect kNoRect{0, -1, 0, -1};

bool IsEmpty(const CellRect& r) {
    return r.minX > r.maxX || r.minY > r.maxY;
}

// The parts of `a` outside `b`: up to four rectangles, the bands above and below `b` and
// then those left and right of it. Returns how many it wrote.
int Subtract(const CellRect& a, const CellRect& b, CellRect parts[4]) {
    const CellRect common{std::max(a.minX, b.minX), std::min(a.maxX, b.maxX),
                          std::max(a.minY, b.minY), std::min(a.maxY, b.maxY)};
    if (IsEmpty(a))
        return 0;
    if (IsEmpty(common)) {
        parts[0] = a;
        return 1;
    }
    const CellRect candidates[4] = {{a.minX, a.maxX, a.minY, common.minY - 1},
                                    {a.minX, a.maxX, common.maxY + 1, a.maxY},
                                    {a.minX, common.minX - 1, common.minY, common.maxY},
                                    {common.maxX + 1, a.maxX, common.minY, common.maxY}};
    int count = 0;
    for (const CellRect& r : candidates)
        if (!IsEmpty(r))
            parts[count++] = r;
    return count;
}

// Between events of a Square stroke `tiles` holds the map without the rectangle, equal to
// `backupTiles`, and `previewTiles` the map with it, as LayerImage shows. An event redraws
// only the cells that leave the rectangle (back to their own tiles) and those that join it.
void Square(Editor& editor, Cell c) {
    EditorState& s = editor.state;
    MapDocument& doc = editor.doc;
    if (s.squareAnchor == kNoSquareAnchor) {
        s.squareAnchor = c;
        s.dirtyRect = CellRect{c.x, c.x, c.y, c.y};
        s.squareRect = kNoRect;
        CopyGrid(doc.tiles, doc.backupTiles);
        CopyGrid(doc.tiles, doc.previewTiles);
    }
    const int32_t x1 = std::min(s.squareAnchor.x, c.x), x2 = std::max(s.squareAnchor.x, c.x);
    const int32_t y1 = std::min(s.squareAnchor.y, c.y), y2 = std::max(s.squareAnchor.y, c.y);
    CellRect& d = s.dirtyRect;
    d.minX = std::min(d.minX, x1);
    d.minY = std::min(d.minY, y1);
    d.maxX = std::max(d.maxX, x2);
    d.maxY = std::max(d.maxY, y2);
    const CellRect wanted{x1, x2, y1, y2};
    const CellRect shown = s.squareRect;
    s.squareRect = wanted;

    // Only cells inside the map are touched, whatever an earlier stroke left in the anchor.
    const CellRect map{0, doc.width - 1, 0, doc.height - 1};
    const auto clip = [&map](const CellRect& r) {
        return CellRect{std::max(r.minX, map.minX), std::min(r.maxX, map.maxX),
                        std::max(r.minY, map.minY), std::min(r.maxY, map.maxY)};
    };
    // The bands that leave the rectangle, drawn from `tiles`, then those that join it.
    CellRect bands[8];
    bool joining[8] = {};
    int count = Subtract(shown, wanted, bands);
    const int leaving = count;
    count += Subtract(wanted, shown, bands + count);
    for (int i = leaving; i < count; ++i)
        joining[i] = true;
    for (int i = 0; i < count; ++i) {
        const CellRect r = clip(bands[i]);
        if (!IsEmpty(r)) {
            CellPainter painter(editor);
            // Row by row, which suits LayerImage's memory layout.
            for (int32_t row = r.minY; row <= r.maxY; ++row) {
                for (int32_t column = r.minX; column <= r.maxX; ++column) {
                    int32_t& cell = doc.tiles.at(column, row);
                    const int32_t own = cell;
                    const int32_t previewed = joining[i] ? SquareTileAt(editor, column, row) : own;
                    doc.previewTiles.at(column, row) = previewed;
                    // DrawCell draws what `tiles` holds: the preview for a moment.
                    cell = previewed;
                    painter.draw(column, row);
                    cell = own;
                }
            }
        }
        // Each band is repainted on its own, so that the cells in between are not; the cursor
        // box comes with the last.
        if (i + 1 < count)
            RefreshView(editor);
    }
    RefreshViewWithCursor(editor);
}

void Fill(Editor& editor, Cell c) {
    FloodFill(editor, c.x, c.y, editor.state.selectedTile, editor.doc.tiles.at(c.x, c.y));
    RefreshViewWithCursor(editor);
}

void ShowPosition(Editor& editor) {
    if (editor.host)
        editor.host->setStatusPosition(PositionText(editor.doc.name, editor.state.cursorCell));
}

} // namespace

namespace {

// `value` in decimal, written backwards from `end`; returns where it starts.
char* DecimalBefore(char* end, int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        *--end = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--end = '-';
    return end;
}

} // namespace

QString PositionText(const QByteArray& name, Cell cell) {
    // Built in one piece: it is made for every pointer move that reaches a new cell.
    char buffer[32];
    char* end = buffer + sizeof buffer;
    *--end = ')';
    end = DecimalBefore(end, cell.y);
    *--end = ' ';
    *--end = ',';
    end = DecimalBefore(end, cell.x);
    *--end = '(';
    const QLatin1StringView tail(end, buffer + sizeof buffer - end);
    QString text;
    text.reserve(name.size() + tail.size());
    text.append(QLatin1StringView(name));
    text.append(tail);
    return text;
}

void EndStroke(Editor& editor) {
    EditorState& s = editor.state;
    s.drawing = 0;
    s.cursorCell = kNoCursorCell;
    if (s.currentTool == ToolKind::Square && s.squareAnchor.x != -1 && s.squareAnchor.y != -1) {
        s.squareAnchor = kNoSquareAnchor;
        s.dirtyRect = CellRect{};
        // previewTiles differs from tiles only inside the rectangle shown: commit that part.
        MapDocument& doc = editor.doc;
        const CellRect r = s.squareRect;
        s.squareRect = CellRect{};
        for (int32_t row = std::max(r.minY, 0); row <= std::min(r.maxY, doc.height - 1); ++row)
            for (int32_t column = std::max(r.minX, 0); column <= std::min(r.maxX, doc.width - 1);
                 ++column)
                SetTile(editor, column, row, doc.previewTiles.at(column, row));
    }
    EndCapture(editor);
    EndStampStroke(editor);
    // One gesture, one step of the undo history.
    editor.history.endGesture();
}

void FloodFill(Editor& editor, int32_t x, int32_t y, int32_t newTile, int32_t targetTile) {
    MapDocument& doc = editor.doc;
    Grid& grid = doc.tiles;
    const int32_t width = std::min(doc.width, grid.columns);
    const int32_t height = std::min(doc.height, grid.rows);
    if (targetTile == newTile || x < 0 || y < 0 || x >= width || y >= height)
        return;
    // Fills whole runs of a column at a time, where the grid's cells lie side by side, and
    // remembers one cell of every run it touches in the columns left and right. The cells
    // changed are those joined to (x, y) by shared edges, whatever the order; each is changed
    // once, and marked for drawing.
    const size_t rows = size_t(grid.rows);
    const auto column = [&grid, rows](int32_t cx) { return grid.cells.data() + size_t(cx) * rows; };
    MarkedCells changed(0, 0, width - 1, height - 1);
    std::vector<Cell> pending{{x, y}};
    while (!pending.empty()) {
        const Cell seed = pending.back();
        pending.pop_back();
        int32_t* cells = column(seed.x);
        if (cells[seed.y] != targetTile)
            continue;
        int32_t top = seed.y, bottom = seed.y;
        while (top > 0 && cells[top - 1] == targetTile)
            --top;
        while (bottom + 1 < height && cells[bottom + 1] == targetTile)
            ++bottom;
        const size_t first = size_t(seed.x) * rows;
        for (int32_t cy = top; cy <= bottom; ++cy) {
            if (first + size_t(cy) <= UINT32_MAX)
                editor.history.record(uint32_t(first + size_t(cy)), targetTile, newTile);
            cells[cy] = newTile;
            changed.mark(seed.x, cy);
        }
        for (const int32_t side : {seed.x - 1, seed.x + 1}) {
            if (side < 0 || side >= width)
                continue;
            const int32_t* next = column(side);
            bool inRun = false;
            for (int32_t cy = top; cy <= bottom; ++cy) {
                const bool open = next[cy] == targetTile;
                if (open && !inRun)
                    pending.push_back({side, cy});
                inRun = open;
            }
        }
    }
    CellPainter painter(editor);
    changed.draw(painter);
}

void HandleMapCanvasEvent(Editor& editor, CanvasEvent kind, QPoint position) {
    EditorState& s = editor.state;
    if (s.zoom < 1 || editor.docState == DocumentState::NoMap)
        return;
    const int size = 8 * s.zoom;
    s.cursorCell = Cell{position.x() / size, position.y() / size};
    if (s.mouseInside == 0 || !editor.doc.contains(s.cursorCell.x, s.cursorCell.y)) {
        EndStroke(editor);
        RefreshView(editor);
        return;
    }
    if (kind == CanvasEvent::LeftUp) {
        EndStroke(editor);
        RefreshView(editor);
        return;
    }
    if (kind == CanvasEvent::LeftDown || s.drawing == 1) {
        // A left press during a right-button drag takes the rectangle shown first.
        EndCapture(editor);
        editor.docState = DocumentState::Unsaved;
        ShowPosition(editor);
        s.drawing = 1;
        const bool stamp = editor.stamping.stamp.held();
        switch (s.currentTool) {
        case ToolKind::Pen:
            stamp ? StampPen(editor, s.cursorCell) : Pen(editor, s.cursorCell);
            break;
        case ToolKind::Square:
            Square(editor, s.cursorCell);
            break;
        case ToolKind::Fill:
            stamp ? StampFill(editor, s.cursorCell) : Fill(editor, s.cursorCell);
            break;
        }
        return;
    }
    switch (kind) {
    case CanvasEvent::RightUp:
        EndCapture(editor);
        RefreshView(editor);
        break;
    case CanvasEvent::RightDown:
        StartCapture(editor);
        break;
    case CanvasEvent::Move:
        ShowPosition(editor);
        StretchCapture(editor);
        break;
    default:
        break;
    }
}

// ---- undo and redo ------------------------------------------------------------------------

namespace {

// Writes a step's cells into the map and draws them: an undo from the last change back, a redo
// from the first on. Changes in a row share a repaint while their bounding box stays within
// about twice their number of cells, so scattered cells do not repaint everything between;
// the cells of one repaint are drawn row by row.
void ApplyHistoryStep(Editor& editor, const std::vector<CellChange>& changes, bool forward) {
    Grid& tiles = editor.doc.tiles;
    if (tiles.rows < 1)
        return;
    const uint32_t rows = uint32_t(tiles.rows);
    const size_t count = changes.size();
    const auto change = [&](size_t i) -> const CellChange& {
        return changes[forward ? i : count - 1 - i];
    };
    size_t done = 0;
    while (done < count) {
        const size_t begin = done;
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        int64_t cells = 0;
        for (; done < count; ++done) {
            const CellChange& c = change(done);
            if (c.index >= tiles.cells.size())
                continue;
            const int32_t x = int32_t(c.index / rows), y = int32_t(c.index % rows);
            const int32_t x0 = std::min(minX, x), x1 = std::max(maxX, x);
            const int32_t y0 = std::min(minY, y), y1 = std::max(maxY, y);
            if (cells > 0 && int64_t(x1 - x0 + 1) * (y1 - y0 + 1) > 2 * (cells + 1) + 64)
                break;
            minX = x0, maxX = x1, minY = y0, maxY = y1;
            ++cells;
            tiles.cells[c.index] = forward ? c.after : c.before;
        }
        if (cells > 0) {
            MarkedCells drawn(minX, minY, maxX, maxY);
            for (size_t i = begin; i < done; ++i)
                if (const CellChange& c = change(i); c.index < tiles.cells.size())
                    drawn.mark(int32_t(c.index / rows), int32_t(c.index % rows));
            CellPainter painter(editor);
            drawn.draw(painter);
        }
        RefreshView(editor);
    }
}

bool StepThroughHistory(Editor& editor, QPoint pointer, bool forward) {
    if (editor.docState == DocumentState::NoMap || editor.state.drawing == 1)
        return false;
    EditHistory& history = editor.history;
    history.endGesture();
    const std::vector<CellChange>* changes = forward ? history.redo() : history.undo();
    if (!changes)
        return false;
    ApplyHistoryStep(editor, *changes, forward);
    editor.docState = history.atSavedCells() ? DocumentState::Saved : DocumentState::Unsaved;
    HandleMapCanvasEvent(editor, CanvasEvent::Move, pointer);
    return true;
}

} // namespace

bool UndoEdit(Editor& editor, QPoint pointer) {
    return StepThroughHistory(editor, pointer, false);
}

bool RedoEdit(Editor& editor, QPoint pointer) {
    return StepThroughHistory(editor, pointer, true);
}

void ResetHistory(Editor& editor) {
    const bool open = editor.docState != DocumentState::NoMap;
    editor.history.reset(open ? editor.doc.tiles.cells.size() : 0,
                         editor.docState == DocumentState::Saved ? &editor.doc.tiles : nullptr);
}

void NoteSavedState(Editor& editor) {
    if (editor.docState == DocumentState::Saved && !editor.history.atSavedCells())
        editor.history.markSaved(editor.doc.tiles);
}
