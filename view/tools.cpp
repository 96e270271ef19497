#include "view/tools.h"

#include "view/render.h"
#include "view/tool.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

bool PositionShown(const Editor& editor, Cell cell) {
    return editor.shown.positionCell == cell && editor.shown.positionName == editor.doc.name;
}

// The position text, written only when it changes.
void ShowPosition(Editor& editor) {
    const Cell cell = editor.state.cursorCell;
    if (!editor.host || PositionShown(editor, cell))
        return;
    editor.host->setStatusPosition(PositionText(editor.doc.name, cell));
    editor.shown.positionCell = cell;
    editor.shown.positionName = editor.doc.name;
}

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

namespace {

// The stroke ends: the chosen tool ends it (released on the map, or however else) and makes
// what it shows the map's, the other tools forget theirs, a right-button capture ends too, and
// what the stroke changed becomes one step of the undo history.
void FinishStroke(Editor& editor, bool released) {
    EditorState& s = editor.state;
    s.drawing = false;
    s.cursorCell = kNoCursorCell;
    for (const auto& [kind, tool] : editor.tools.all()) {
        if (kind != s.currentTool)
            tool->cancel(editor);
        else if (released)
            tool->release(editor);
        else
            tool->endStroke(editor);
    }
    editor.tools.capture().endStroke(editor);
    editor.history.endGesture();
}

} // namespace

void EndStroke(Editor& editor) {
    FinishStroke(editor, false);
}

void ForgetShownPosition(Editor& editor) {
    editor.shown.positionCell = kNoCursorCell;
}

bool HandleMapCanvasEvent(Editor& editor, CanvasEvent kind, QPoint position) {
    EditorState& s = editor.state;
    if (s.zoom < 1 || editor.docState == DocumentState::NoMap)
        return true;
    const int size = 8 * s.zoom;
    const Cell cell{position.x() / size, position.y() / size};
    // The pointer wandering inside the cell it is known to be on: nothing to do. The capture
    // of a right-button drag and the stroke's tools wait for a new cell as well.
    if (kind == CanvasEvent::Move && s.mouseInside && !s.drawing && cell == s.cursorCell &&
        PositionShown(editor, cell) && editor.doc.contains(cell.x, cell.y))
        return false;
    s.cursorCell = cell;
    if (kind == CanvasEvent::Enter)
        ForgetShownPosition(editor);
    if (!s.mouseInside || !editor.doc.contains(s.cursorCell.x, s.cursorCell.y)) {
        // Outside, or no longer known to be inside: the next move inside writes its text.
        ForgetShownPosition(editor);
        EndStroke(editor);
        RefreshView(editor);
        return true;
    }
    if (kind == CanvasEvent::LeftUp) {
        FinishStroke(editor, true);
        RefreshView(editor);
        return true;
    }
    Tool& capture = editor.tools.capture();
    if (kind == CanvasEvent::LeftDown || s.drawing) {
        // A left press during a right-button drag takes the rectangle shown first.
        capture.endStroke(editor);
        editor.docState = DocumentState::Unsaved;
        ShowPosition(editor);
        const bool starting = !s.drawing;
        s.drawing = true;
        if (Tool* tool = editor.tools.find(s.currentTool))
            starting ? tool->press(editor, s.cursorCell) : tool->move(editor, s.cursorCell);
        return true;
    }
    switch (kind) {
    case CanvasEvent::RightUp:
        capture.release(editor);
        RefreshView(editor);
        break;
    case CanvasEvent::RightDown:
        capture.press(editor, s.cursorCell);
        break;
    case CanvasEvent::Move:
        ShowPosition(editor);
        capture.move(editor, s.cursorCell);
        break;
    default:
        break;
    }
    return true;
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
    if (editor.docState == DocumentState::NoMap || editor.state.drawing)
        return false;
    EditHistory& history = editor.history;
    history.endGesture();
    const EditStep* step = forward ? history.redoStep() : history.undoStep();
    if (!step)
        return false;
    if (step->command)
        forward ? step->command->redo(editor) : step->command->undo(editor);
    else
        ApplyHistoryStep(editor, step->cells, forward);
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
