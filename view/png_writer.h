#pragma once

#include <QIODevice>
#include <QImage>
#include <functional>

// Writes `image` to `out` as a PNG: 8-bit RGB without alpha, no interlace, every row
// unfiltered, zlib level 9, and only the IHDR, IDAT and IEND chunks. Returns false when the
// image is empty, libpng fails or the device does not take every byte.
bool WritePng(QIODevice& out, const QImage& image);

// The rows of a picture for WritePngRows: row y as `width` pixels in QImage::Format_RGB32,
// or nullptr on failure. Rows are asked for once each, from the top down; a row is read only
// until the next one is asked for.
using Rgb32Rows = std::function<const QRgb*(int y)>;

// WritePng of a Format_RGB32 picture that is handed over row by row, so that no image of the
// whole picture has to exist. Writes the same bytes as WritePng of an image of those rows.
bool WritePngRows(QIODevice& out, int width, int height, const Rgb32Rows& rows);
