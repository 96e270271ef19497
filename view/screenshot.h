#pragma once

#include "map/map_document.h"
#include "view/tileset.h"

#include <QImage>
#include <QString>

// Writes LayerImage (the map at 8 pixels per cell) to `path` as PNG, never destroying a
// previous file on failure and leaving no partial file. On failure returns false with the
// reason in `error`; a map more than 125,000 cells across or down, more than a PNG holds, is
// refused with that reason before the file is touched.
bool WriteScreenshot(const QString& path, const QImage& layer, QString* error = nullptr);

// Writes the screenshot of `doc` freshly opened into the view (OpenMapInView) with `tileset`:
// the same bytes as WriteScreenshot of that LayerImage, through the same encoder, but drawn
// and encoded one row of cells at a time, so that the whole LayerImage is never made. Fails
// like WriteScreenshot, and without touching the file when the map is too large for a
// LayerImage.
bool WriteMapScreenshot(const QString& path, const MapDocument& doc, const Tileset& tileset,
                        QString* error = nullptr);
