#pragma once

#include "view/editor_state.h"

#include <memory>
#include <utility>
#include <vector>

struct Editor;

// A tool of the map canvas: one the left button paints with, or the right button's capture.
// The canvas's handler calls it once it has turned the event into a cell of the map; each tool
// keeps what its stroke needs between events.
class Tool {
  public:
    virtual ~Tool() = default;
    // The button went down on cell c: a stroke starts there.
    virtual void press(Editor& editor, Cell c) = 0;
    // Another event of the stroke, on cell c.
    virtual void move(Editor& editor, Cell c) = 0;
    // The button went up on the map: the stroke ends there.
    virtual void release(Editor& editor) { endStroke(editor); }
    // The stroke ends, however it ends: what it shows becomes the map's.
    virtual void endStroke(Editor& editor) { (void)editor; }
    // A stroke ended while another tool was chosen: this tool lets go of what its own stroke
    // kept, and leaves the map and the editing state as they are.
    virtual void cancel(Editor& editor) { (void)editor; }
};

// One object of every tool of the table, keyed by ToolKind, and the right button's capture.
class ToolBox {
  public:
    ToolBox();
    // The tool of that kind; null for a kind the table does not hold.
    Tool* find(ToolKind kind) const {
        for (const auto& [k, tool] : tools_)
            if (k == kind)
                return tool.get();
        return nullptr;
    }
    Tool& capture() const { return *capture_; }
    // Every tool of the table with its kind, in the table's order.
    const std::vector<std::pair<ToolKind, std::unique_ptr<Tool>>>& all() const { return tools_; }

  private:
    std::vector<std::pair<ToolKind, std::unique_ptr<Tool>>> tools_;
    std::unique_ptr<Tool> capture_;
};
