#pragma once

#include "view/bmp_header.h"

#include <QImage>

struct Tileset;

// The pixels of a BMP file that Brindle decodes itself: 32-bit bitmaps, whose fourth byte is
// the alpha channel, and rows without compression at 1, 4, 8, 16 and 24 bits, pixel for pixel
// what the toolkit's reader gives.
namespace bmp {

// 32-bit bitmaps, with their alpha.
bool Decode32(const Bytes& bytes, const BmpHeader& h, Tileset& out);
// Whether DecodeUncompressed reads the bitmap; the run-length kinds and the rarer layouts go
// to the toolkit's reader.
bool DecodedHere(const BmpHeader& h);
// The rows of a bitmap that DecodedHere takes, as opaque RGB32.
bool DecodeUncompressed(const Bytes& bytes, const BmpHeader& h, QImage& out);

} // namespace bmp
