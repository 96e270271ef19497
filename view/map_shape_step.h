#pragma once

#include "map/grid.h"

#include <QByteArray>
#include <cstdint>

struct Editor;

// The map's name, size and cells: what the Map parameters dialog changes.
struct MapShape {
    QByteArray name;
    int32_t width = 0;
    int32_t height = 0;
    Grid tiles;
};

// The open map's shape now.
MapShape ShapeOfMap(const Editor& editor);

// Makes the change from `before` to the map's shape now one step of the undo history: undo
// brings back `before` (name, size and cells), redo the shape now, and either draws the map
// afresh at its size with the view's zoom, tool and grid as they are. Nothing is added when
// nothing changed. The map's file path is not part of it.
void AddMapShapeStep(Editor& editor, MapShape before);
