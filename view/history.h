#pragma once

#include "map/grid.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct Editor;

// One cell an edit changed: its element in the column-first tile grid, its tile before and
// after.
struct CellChange {
    uint32_t index;
    int32_t before;
    int32_t after;
};

// An edit other than cells, as one step of the history (the Map parameters' new name and size,
// say). It is done when it becomes a step; undo takes it back and redo does it again, each
// leaving the map, its view and the history's cell count as the edit had them.
class EditCommand {
  public:
    virtual ~EditCommand() = default;
    virtual void undo(Editor& editor) = 0;
    virtual void redo(Editor& editor) = 0;
    // The memory it holds, counted against the history's bound.
    virtual size_t bytes() const = 0;
};

// One step: the cell changes of a gesture, or a command.
struct EditStep {
    std::vector<CellChange> cells;
    std::unique_ptr<EditCommand> command;
};

// The undo history of map edits. The tools record every cell they change; a gesture's changes
// become one step when it ends, holding each changed cell once (in the order first changed)
// and nothing for a gesture that changed nothing. Another edit is added as a command. Undone
// steps are kept for redo until the next step. At most kMaxSteps steps and kMaxBytes of them are
// kept, the oldest dropped first. It also counts the cells that differ from those last saved or
// opened, and the commands done or undone since, to tell when an undo or redo brings the map
// back to its file.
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
    // Ends the open gesture, then adds an edit that is done already as a step of its own,
    // which drops the undone steps.
    void add(std::unique_ptr<EditCommand> command);
    // The map now has this many cells: a command changed its size.
    void resizeCells(size_t cells);

    // The step to undo or redo, moving through the history; null when there is none. The
    // caller carries it out: a command's undo or redo, or the cells' changes written into the
    // grid (`before` last change first to undo, `after` first change first to redo).
    const EditStep* undoStep();
    const EditStep* redoStep();
    // The same for a history of cell steps: the step's changes (none for a command).
    const std::vector<CellChange>* undo() {
        const EditStep* step = undoStep();
        return step ? &step->cells : nullptr;
    }
    const std::vector<CellChange>* redo() {
        const EditStep* step = redoStep();
        return step ? &step->cells : nullptr;
    }

    size_t undoSteps() const { return position_; }
    size_t redoSteps() const { return steps_.size() - position_; }
    // The memory the steps hold.
    size_t bytes() const { return bytes_; }
    // Whether the map is as last saved or opened: its cells, and no command done or undone
    // since.
    bool atSavedCells() const { return hasSaved_ && differing_ == 0 && commandsAway_ == 0; }

  private:
    static size_t StepBytes(const EditStep& step);
    void noteChange(uint32_t index, int32_t before, int32_t after);
    // A new step: the undone ones go, then the oldest while the bound is passed.
    void push(EditStep step);

    std::deque<EditStep> steps_;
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
    // Commands done since the cells were last saved or opened, less those undone: the cells are
    // compared with saved_ only where the map has the shape it had then.
    int64_t commandsAway_ = 0;
};
