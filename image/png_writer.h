#pragma once

#include <QIODevice>
#include <QImage>
#include <functional>

// Writes `image` to `out` as a PNG: 8-bit RGB without alpha, no interlace, every row
// unfiltered, zlib level 9, and only the IHDR, IDAT and IEND chunks. Returns false when the
// image is empty, libpng or zlib fails or the device does not take every byte.
//
// A picture of more than one compression chunk (about 1 MiB of rows) may be compressed in
// chunks of whole rows on up to `threads` threads (0: as many as the machine has cores, at
// most kMaxPngThreads), each chunk primed with the 32 KiB of rows before it. Its first rows
// tell how many chunks' ends the file can afford within a thousandth of the size of one
// stream; a picture that compresses too well for them is one stream, and so is a file that
// turns out smaller than its chunks can afford (made again as one). Smaller pictures, and
// images that are not Format_RGB32, are compressed in one piece on the calling thread. One
// stream has libpng's very bytes. The bytes depend only on the picture, never on the number
// of threads, so long as there are several.
bool WritePng(QIODevice& out, const QImage& image, int threads = 0);

// The rows of a picture for WritePngRows, read by one thread of the encoder: row y as `width`
// pixels in QImage::Format_RGB32, valid until that reader's next row, or nullptr on failure.
// A reader is asked for rows from the top down, except that a chunk starts with the rows of
// the 32 KiB before it, which the previous chunk may have read already, and that a file made
// again as one stream asks a new reader for all rows.
using Rgb32RowReader = std::function<const QRgb*(int y)>;
// Makes a reader; called on the calling thread, once for every thread that will read rows.
using Rgb32Rows = std::function<Rgb32RowReader()>;

// WritePng of a Format_RGB32 picture that is handed over row by row, so that no image of the
// whole picture has to exist. Writes the same bytes as WritePng of an image of those rows.
bool WritePngRows(QIODevice& out, int width, int height, const Rgb32Rows& rows, int threads = 0);

// The most threads a screenshot uses: each holds about 300 KiB of compression state.
inline constexpr int kMaxPngThreads = 8;
// The threads WritePngRows uses for a picture of this size when asked for `threads` (0 for
// the machine's cores).
int PngThreads(int width, int height, int threads = 0);
