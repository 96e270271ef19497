/*
 * Sets up or resizes a map in place, keeping the size fields and both grids in step.
 */
#include "map/map_document.h"

#include <algorithm>

void ResetMapDocument(MapDocument& doc, const QByteArray& name, int32_t width, int32_t height) {
    doc.name = name;
    doc.filePath.clear();
    doc.width = width;
    doc.height = height;
    doc.tiles = MakeGrid(width, height);
    doc.previewTiles = MakeGrid(width, height);
}

void ResizeMapDocument(MapDocument& doc, const QByteArray& name, int32_t width, int32_t height) {
    doc.name = name;
    // Filled aside because the old tiles are still being read. The old width and height bound the
    // copy, so they are replaced only after it.
    Grid resized = MakeGrid(width, height);
    for (int32_t x = 0; x < std::min(doc.width, width); ++x)
        for (int32_t y = 0; y < std::min(doc.height, height); ++y)
            resized.at(x, y) = doc.tiles.valueOrZero(x, y);
    doc.tiles = std::move(resized);
    doc.width = width;
    doc.height = height;
    doc.previewTiles = MakeGrid(width, height);
}
