#include "view/tools.h"

#include "view/picker.h"
#include "view/render.h"

#include <algorithm>
#include <vector>

namespace {

void Pen(Editor& editor, Cell c) {
    editor.doc.tiles.at(c.x, c.y) = editor.state.selectedTile;
    DrawCell(editor, c.x, c.y);
    RefreshViewWithCursor(editor);
}

void Square(Editor& editor, Cell c) {
    EditorState& s = editor.state;
    MapDocument& doc = editor.doc;
    if (s.squareAnchor == kNoSquareAnchor) {
        s.squareAnchor = c;
        s.dirtyRect = CellRect{c.x, c.x, c.y, c.y};
    }
    const int32_t x1 = std::min(s.squareAnchor.x, c.x), x2 = std::max(s.squareAnchor.x, c.x);
    const int32_t y1 = std::min(s.squareAnchor.y, c.y), y2 = std::max(s.squareAnchor.y, c.y);
    CellRect& d = s.dirtyRect;
    d.minX = std::min(d.minX, x1);
    d.minY = std::min(d.minY, y1);
    d.maxX = std::max(d.maxX, x2);
    d.maxY = std::max(d.maxY, y2);
    CopyGrid(doc.tiles, doc.backupTiles);
    for (int32_t column = x1; column <= x2; ++column)
        for (int32_t row = y1; row <= y2; ++row)
            doc.tiles.at(column, row) = s.selectedTile;
    // Cells that an earlier, larger rectangle covered get their own tiles back. Row by row,
    // which suits the memory cache; each cell is drawn once whatever the order.
    {
        CellPainter painter(editor);
        for (int32_t row = d.minY; row <= d.maxY; ++row)
            for (int32_t column = d.minX; column <= d.maxX; ++column)
                painter.draw(column, row);
    }
    RefreshViewWithCursor(editor);
    CopyGrid(doc.tiles, doc.previewTiles);
    CopyGrid(doc.backupTiles, doc.tiles);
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

QString PositionText(const QByteArray& name, Cell cell) {
    return QString::fromLatin1(name) + QStringLiteral("(%1, %2)").arg(cell.x).arg(cell.y);
}

void EndStroke(Editor& editor) {
    EditorState& s = editor.state;
    s.drawing = 0;
    s.cursorCell = kNoCursorCell;
    if (s.currentTool == ToolKind::Square && s.squareAnchor.x != -1 && s.squareAnchor.y != -1) {
        s.squareAnchor = kNoSquareAnchor;
        s.dirtyRect = CellRect{};
        CopyGrid(editor.doc.previewTiles, editor.doc.tiles);
    }
}

void FloodFill(Editor& editor, int32_t x, int32_t y, int32_t newTile, int32_t targetTile) {
    MapDocument& doc = editor.doc;
    if (targetTile == newTile)
        return;
    const auto fillable = [&](int32_t cx, int32_t cy) {
        return doc.contains(cx, cy) && doc.tiles.at(cx, cy) == targetTile;
    };
    // Fills whole runs of a row at a time and remembers one cell of every run it touches in
    // the rows above and below. The cells changed are those joined to (x, y) by shared
    // edges, whatever the order; each is changed and drawn once.
    CellPainter painter(editor);
    std::vector<Cell> pending{{x, y}};
    while (!pending.empty()) {
        const Cell seed = pending.back();
        pending.pop_back();
        if (!fillable(seed.x, seed.y))
            continue;
        int32_t left = seed.x, right = seed.x;
        while (fillable(left - 1, seed.y))
            --left;
        while (fillable(right + 1, seed.y))
            ++right;
        for (int32_t cx = left; cx <= right; ++cx) {
            doc.tiles.at(cx, seed.y) = newTile;
            painter.draw(cx, seed.y);
        }
        for (const int32_t row : {seed.y - 1, seed.y + 1}) {
            bool inRun = false;
            for (int32_t cx = left; cx <= right; ++cx) {
                const bool open = fillable(cx, row);
                if (open && !inRun)
                    pending.push_back({cx, row});
                inRun = open;
            }
        }
    }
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
        editor.docState = DocumentState::Unsaved;
        ShowPosition(editor);
        s.drawing = 1;
        switch (s.currentTool) {
        case ToolKind::Pen:
            Pen(editor, s.cursorCell);
            break;
        case ToolKind::Square:
            Square(editor, s.cursorCell);
            break;
        case ToolKind::Fill:
            Fill(editor, s.cursorCell);
            break;
        }
        return;
    }
    switch (kind) {
    case CanvasEvent::RightUp:
        RefreshView(editor);
        break;
    case CanvasEvent::RightDown:
        s.selectedTile = editor.doc.tiles.at(s.cursorCell.x, s.cursorCell.y);
        DrawTilePicker(editor);
        RefreshViewWithCursor(editor);
        break;
    case CanvasEvent::Move:
        ShowPosition(editor);
        break;
    default:
        break;
    }
}
