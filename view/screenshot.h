#pragma once

#include <QImage>
#include <QString>

// Writes LayerImage (the map at 8 pixels per cell) to `path` as PNG, never destroying a
// previous file on failure and leaving no partial file. On failure returns false with the
// reason in `error`.
bool WriteScreenshot(const QString& path, const QImage& layer, QString* error = nullptr);
