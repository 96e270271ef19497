#include "view/history.h"

#include "view/editor.h"
#include "view/render.h"
#include "view/tools.h"

#include <algorithm>
#include <climits>

size_t EditHistory::StepBytes(const std::vector<CellChange>& step) {
    return sizeof(step) + step.capacity() * sizeof(CellChange);
}

void EditHistory::reset(size_t cells, const Grid* savedCells) {
    steps_.clear();
    position_ = 0;
    bytes_ = 0;
    gesture_ = {};
    gestureOpen_ = false;
    slot_.assign(cells, 0);
    hasSaved_ = savedCells != nullptr;
    saved_ = savedCells ? savedCells->cells : std::vector<int32_t>{};
    differing_ = 0;
}

void EditHistory::markSaved(const Grid& tiles) {
    saved_ = tiles.cells;
    hasSaved_ = true;
    differing_ = 0;
}

void EditHistory::noteChange(uint32_t index, int32_t before, int32_t after) {
    if (!hasSaved_ || index >= saved_.size())
        return;
    const int32_t saved = saved_[index];
    differing_ += int64_t(after != saved) - int64_t(before != saved);
}

void EditHistory::record(uint32_t index, int32_t before, int32_t after) {
    if (before == after)
        return;
    gestureOpen_ = true;
    noteChange(index, before, after);
    if (index < slot_.size()) {
        const uint32_t slot = slot_[index];
        if (slot < gesture_.size() && gesture_[slot].index == index) {
            gesture_[slot].after = after;
            return;
        }
        slot_[index] = uint32_t(gesture_.size());
    }
    gesture_.push_back(CellChange{index, before, after});
}

void EditHistory::endGesture() {
    if (!gestureOpen_)
        return;
    gestureOpen_ = false;
    // A cell that ended as it began is left out.
    std::erase_if(gesture_, [](const CellChange& c) { return c.before == c.after; });
    if (gesture_.empty()) {
        gesture_ = {};
        return;
    }
    while (steps_.size() > position_) {
        bytes_ -= StepBytes(steps_.back());
        steps_.pop_back();
    }
    gesture_.shrink_to_fit();
    bytes_ += StepBytes(gesture_);
    steps_.push_back(std::move(gesture_));
    gesture_ = {};
    ++position_;
    while (!steps_.empty() && (steps_.size() > kMaxSteps || bytes_ > kMaxBytes)) {
        bytes_ -= StepBytes(steps_.front());
        steps_.pop_front();
        --position_;
    }
}

const std::vector<CellChange>* EditHistory::undo() {
    if (position_ == 0)
        return nullptr;
    const std::vector<CellChange>& step = steps_[--position_];
    for (const CellChange& c : step)
        noteChange(c.index, c.after, c.before);
    return &step;
}

const std::vector<CellChange>* EditHistory::redo() {
    if (position_ == steps_.size())
        return nullptr;
    const std::vector<CellChange>& step = steps_[position_++];
    for (const CellChange& c : step)
        noteChange(c.index, c.before, c.after);
    return &step;
}

namespace {

// Writes a step's cells into the map and draws them: an undo from the last change back, a redo
// from the first on. Changes in a row share a repaint while their bounding box stays within
// about twice their number of cells, so scattered cells do not repaint everything between;
// the cells of one repaint are drawn row by row.
void Apply(Editor& editor, const std::vector<CellChange>& changes, bool forward) {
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

bool Step(Editor& editor, QPoint pointer, bool forward) {
    if (editor.docState == DocumentState::NoMap || editor.state.drawing == 1)
        return false;
    EditHistory& history = editor.history;
    history.endGesture();
    const std::vector<CellChange>* changes = forward ? history.redo() : history.undo();
    if (!changes)
        return false;
    Apply(editor, *changes, forward);
    editor.docState = history.atSavedCells() ? DocumentState::Saved : DocumentState::Unsaved;
    HandleMapCanvasEvent(editor, CanvasEvent::Move, pointer);
    return true;
}

} // namespace

bool UndoEdit(Editor& editor, QPoint pointer) {
    return Step(editor, pointer, false);
}

bool RedoEdit(Editor& editor, QPoint pointer) {
    return Step(editor, pointer, true);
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
