#pragma once

#include <QIODevice>
#include <QImage>

// Writes `image` to `out` as a PNG: 8-bit RGB without alpha, no interlace, every row
// unfiltered, zlib level 9, and only the IHDR, IDAT and IEND chunks. Returns false when the
// image is empty, libpng fails or the device does not take every byte.
bool WritePng(QIODevice& out, const QImage& image);
