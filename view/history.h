#pragma once

#include "map/grid.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// One cell an edit changed: its element in the column-first tile grid, its tile before and
// after.
struct CellChange {
    uint32_t index;
    int32_t before;
    int32_t after;
};

// The undo history of map edits. The tools record every cell they change; a gesture's changes
// become one step when it ends, holding each changed cell once (in the order first changed)
// and nothing for a gesture that changed nothing. Undone steps are kept for redo until the next
// step. At most kMaxSteps steps and kMaxBytes of them are kept, the oldest dropped first. It also
// counts the cells that differ from those last saved or opened, to tell when an undo or redo brings
// them back.
class EditHistory {
  public:
    static constexpr size_t kMaxSteps = 10000;
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    // Forgets every step and the open gesture, for a map of `cells` cells. `savedCells` are
    // the cells of the map's file, or null when the map has none (a new map, or no map).
    void reset(size_t cells, const Grid* savedCells);
    // The cells now equal those of the map's file.
    void markSaved(const Grid& tiles);

    // A cell of the tile grid changed; opens a gesture if none is open.
    void record(uint32_t index, int32_t before, int32_t after);
    // Writes `tile` into cell (x, y) of `tiles` and records the change.
    void writeCell(Grid& tiles, int32_t x, int32_t y, int32_t tile) {
        int32_t& cell = tiles.at(x, y);
        const size_t index = size_t(x) * size_t(tiles.rows) + size_t(y);
        if (cell != tile && index <= UINT32_MAX)
            record(uint32_t(index), cell, tile);
        cell = tile;
    }
    // Ends the open gesture: its net changes become a step, which drops the undone steps.
    void endGesture();
    bool gestureOpen() const { return gestureOpen_; }

    // The changes of the step to undo (apply `before`, last change first) or redo (apply
    // `after`, first change first), moving through the history; null when there is none. The
    // caller writes them into the grid.
    const std::vector<CellChange>* undo();
    const std::vector<CellChange>* redo();

    size_t undoSteps() const { return position_; }
    size_t redoSteps() const { return steps_.size() - position_; }
    // The memory the steps hold.
    size_t bytes() const { return bytes_; }
    // Whether the cells are those last saved or opened.
    bool atSavedCells() const { return hasSaved_ && differing_ == 0; }

  private:
    static size_t StepBytes(const std::vector<CellChange>& step);
    void noteChange(uint32_t index, int32_t before, int32_t after);

    std::deque<std::vector<CellChange>> steps_;
    size_t position_ = 0; // steps_[0, position_) are done, the rest undone
    size_t bytes_ = 0;
    std::vector<CellChange> gesture_;
    bool gestureOpen_ = false;
    // For every cell, where its change is in gesture_ if it changed during the gesture; checked
    // against gesture_, so it needs no clearing between gestures.
    std::vector<uint32_t> slot_;
    std::vector<int32_t> saved_;
    bool hasSaved_ = false;
    int64_t differing_ = 0;
};
