/*
 * Keeps done and undone edits in one deque split by position_, and tells by counting, without
 * comparing whole grids, whether the map matches its saved state. Recorded changes gather in
 * gesture_ until endGesture turns them into a step, which push places after the done ones.
 * undoStep and redoStep move position_ and the counts; writing the cells is left to the caller.
 */
#include "view/history.h"

#include <algorithm>

// bytes_ stays right only if a step gives the same figure when added and when dropped, so a
// command's bytes() must not change while it is held.
size_t EditHistory::StepBytes(const EditStep& step) {
    return sizeof(step.cells) + step.cells.capacity() * sizeof(CellChange) +
           (step.command ? step.command->bytes() : 0);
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
    commandsAway_ = 0;
}

void EditHistory::markSaved(const Grid& tiles) {
    saved_ = tiles.cells;
    hasSaved_ = true;
    differing_ = 0;
    commandsAway_ = 0;
}

void EditHistory::noteChange(uint32_t index, int32_t before, int32_t after) {
    if (!hasSaved_ || index >= saved_.size())
        return;
    const int32_t saved = saved_[index];
    // With 5 saved, 5 to 7 adds 1, 7 to 9 adds 0 and 9 to 5 takes 1 away.
    differing_ += int64_t(after != saved) - int64_t(before != saved);
}

void EditHistory::record(uint32_t index, int32_t before, int32_t after) {
    if (before == after)
        return;
    gestureOpen_ = true;
    noteChange(index, before, after);
    if (index < slot_.size()) {
        const uint32_t slot = slot_[index];
        // A slot may be left from an earlier gesture or be the initial 0, so it counts only if the
        // entry there carries this index.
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
    gesture_.shrink_to_fit();
    EditStep step;
    step.cells = std::move(gesture_);
    gesture_ = {};
    push(std::move(step));
}

void EditHistory::add(std::unique_ptr<EditCommand> command) {
    endGesture();
    ++commandsAway_;
    EditStep step;
    step.command = std::move(command);
    push(std::move(step));
}

void EditHistory::push(EditStep step) {
    while (steps_.size() > position_) {
        bytes_ -= StepBytes(steps_.back());
        steps_.pop_back();
    }
    bytes_ += StepBytes(step);
    steps_.push_back(std::move(step));
    ++position_;
    // The new step is last and position_ equals the size here, so position_ cannot pass below 0. A
    // step bigger than kMaxBytes alone empties the history.
    while (!steps_.empty() && (steps_.size() > kMaxSteps || bytes_ > kMaxBytes)) {
        bytes_ -= StepBytes(steps_.front());
        steps_.pop_front();
        --position_;
    }
}

void EditHistory::resizeCells(size_t cells) {
    // No gesture is open while a command runs; the slots are checked against it anyway.
    slot_.assign(cells, 0);
}

const EditStep* EditHistory::undoStep() {
    if (position_ == 0)
        return nullptr;
    const EditStep& step = steps_[--position_];
    // Goes to -1 when a command done before the save is undone; redoing it brings back 0.
    if (step.command)
        --commandsAway_;
    for (const CellChange& c : step.cells)
        noteChange(c.index, c.after, c.before);
    return &step;
}

const EditStep* EditHistory::redoStep() {
    if (position_ == steps_.size())
        return nullptr;
    const EditStep& step = steps_[position_++];
    if (step.command)
        ++commandsAway_;
    for (const CellChange& c : step.cells)
        noteChange(c.index, c.before, c.after);
    return &step;
}
