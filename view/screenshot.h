#pragma once

#include "map/map_document.h"
#include "view/tileset.h"

#include <QImage>
#include <QString>
#include <functional>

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
//
// `overlay`, when given, draws over each row of cells once its tiles are in: it gets the row's
// number and its band of 8 pixel rows (Format_RGB32). It is called on the encoder's threads,
// for any row and more than once for some, so it must only read what it shares.
using CellRowOverlay = std::function<void(int32_t y, QImage& band)>;
bool WriteMapScreenshot(const QString& path, const MapDocument& doc, const Tileset& tileset,
                        QString* error = nullptr, const CellRowOverlay& overlay = {});
