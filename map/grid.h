#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A column-first grid of tile indices: cell (x, y) is element x * rows + y of one block.
struct Grid {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<int32_t> cells;

    int32_t& at(int32_t x, int32_t y) { return cells[size_t(x) * size_t(rows) + size_t(y)]; }
    int32_t at(int32_t x, int32_t y) const { return cells[size_t(x) * size_t(rows) + size_t(y)]; }
    // 0 for a cell the grid does not have.
    int32_t valueOrZero(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < columns && y < rows ? at(x, y) : 0;
    }
};

// A grid of the given size with every cell 0 (tile 0). Sizes below 1 give an empty grid.
Grid MakeGrid(int32_t columns, int32_t rows);

// The destination takes the source's size and a copy of every cell.
void CopyGrid(const Grid& source, Grid& destination);
