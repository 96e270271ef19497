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

// The editing state shared by the shell, the view, the picker and the tools.
struct EditorState {
    ToolKind currentTool = ToolKind::Pen;
    int32_t zoom = 0; // 0 until a workspace opens, then 1, 2 or 3
    int32_t gridVisible = 0;
    int32_t selectedTile = 0;
    Cell cursorCell{-2, -2};
    int32_t mouseInside = 0;
    int32_t drawing = 0;
    Cell squareAnchor{-1, -1};
    CellRect dirtyRect;
    // The rectangle the last event of a Square stroke previewed; valid while squareAnchor
    // is set.
    CellRect squareRect;
};

constexpr Cell kNoCursorCell{-2, -2};
constexpr Cell kNoSquareAnchor{-1, -1};
