#pragma once

#include "map/grid.h"

#include <QByteArray>
#include <QString>

// The one open map. The name is 8-bit text (shown as Latin-1).
struct MapDocument {
    QByteArray name;
    QString filePath;
    int32_t width = 0;
    int32_t height = 0;
    Grid tiles;
    Grid backupTiles;  // the map before the dragged rectangle was painted
    Grid previewTiles; // the map with the dragged rectangle painted in

    bool contains(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
};

// Replaces every field: name, empty file path, the size and three zero grids.
inline void ResetMapDocument(MapDocument& doc, const QByteArray& name, int32_t width,
                             int32_t height) {
    doc.name = name;
    doc.filePath.clear();
    doc.width = width;
    doc.height = height;
    doc.tiles = MakeGrid(width, height);
    doc.backupTiles = MakeGrid(width, height);
    doc.previewTiles = MakeGrid(width, height);
}
