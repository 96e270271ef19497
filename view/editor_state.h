#pragma once

#include <cstdint>

enum class ToolKind : int32_t { Pen = 1, Square = 2, Fill = 3 };

struct Cell {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Cell&) const = default;
};

struct CellRect {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool operator==(const CellRect&) const = default;
};

// A box of whole cells on the map: its top-left cell and its size in cells. The cursor box
// covers one cell, a stamp's outline or the rectangle a right-button drag captures.
struct CellBox {
    Cell cell;
    int32_t columns = 1;
    int32_t rows = 1;
    CellBox() = default;
    CellBox(Cell topLeft, int32_t columns = 1, int32_t rows = 1)
        : cell(topLeft), columns(columns), rows(rows) {}
    bool operator==(const CellBox&) const = default;
};

// The editing state shared by the shell, the view, the picker and the tools.
struct EditorState {
    ToolKind currentTool = ToolKind::Pen;
    int32_t zoom = 0; // 0 until a workspace opens, then 1, 2 or 3
    bool gridVisible = false;
    int32_t selectedTile = 0;
    Cell cursorCell{-2, -2};
    // The pointer is inside MapCanvas or PickerCanvas: the tools and the picker act only then.
    bool mouseInside = false;
    bool drawing = false; // a left-button stroke on the map is in progress
    Cell squareAnchor{-1, -1};
};

constexpr Cell kNoCursorCell{-2, -2};
constexpr Cell kNoSquareAnchor{-1, -1};
