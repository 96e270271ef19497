/*
 * Creates and copies tile grids; a side below 1 leaves both sides 0.
 */
#include "map/grid.h"

Grid MakeGrid(int32_t columns, int32_t rows) {
    Grid grid;
    if (columns > 0 && rows > 0) {
        grid.columns = columns;
        grid.rows = rows;
        // Widened before multiplying, so the product cannot overflow int32_t.
        grid.cells.assign(size_t(columns) * size_t(rows), 0);
    }
    return grid;
}

void CopyGrid(const Grid& source, Grid& destination) {
    destination.columns = source.columns;
    destination.rows = source.rows;
    destination.cells = source.cells;
}
