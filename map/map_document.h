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
    Grid previewTiles; // the map with the Square's dragged rectangle painted in

    bool contains(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
};

// Replaces every field: name, empty file path, the size and two zero grids.
void ResetMapDocument(MapDocument& doc, const QByteArray& name, int32_t width, int32_t height);

// The Map parameters dialog's change: the new name and size. The top-left corner stays in
// place: growing adds columns on the right and rows at the bottom, filled with tile 0;
// shrinking drops the rightmost columns and the bottom rows. The preview grid becomes a zero
// grid of the new size; the file path stays.
void ResizeMapDocument(MapDocument& doc, const QByteArray& name, int32_t width, int32_t height);
