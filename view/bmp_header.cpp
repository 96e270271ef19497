#include "view/bmp_header.h"

#include "view/tileset.h"

#include <algorithm>
#include <iterator>

namespace bmp {

namespace {

// Walks an RLE4 or RLE8 stream: true when it ends with its end-of-bitmap mark, or reaches the
// last row, without running out of bytes in the middle.
bool RleComplete(const Bytes& bytes, qint64 pos, const BmpHeader& h) {
    qint64 x = 0, y = 0;
    const qint64 rows = h.rows();
    while (y < rows) {
        if (!bytes.has(pos, 2))
            return y == rows - 1 && x >= h.width;
        const uchar count = bytes.at(pos)[0];
        const uchar code = bytes.at(pos)[1];
        pos += 2;
        if (count > 0) {
            x += count;
        } else if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            return true;
        } else if (code == 2) { // delta
            if (!bytes.has(pos, 2))
                return false;
            x += bytes.at(pos)[0];
            y += bytes.at(pos)[1];
            pos += 2;
        } else { // a literal run, padded to a whole 16-bit word
            qint64 size = h.bitCount == 8 ? code : (code + 1) / 2;
            size = (size + 1) & ~qint64(1);
            if (!bytes.has(pos, size))
                return false;
            pos += size;
            x += code;
        }
    }
    return true;
}

} // namespace

bool ReadHeader(const Bytes& bytes, BmpHeader& h) {
    quint32 magic = 0, offBits = 0, headerSize = 0;
    if (!bytes.u16(0, magic) || magic != 0x4d42 || !bytes.u32(10, offBits) ||
        !bytes.u32(14, headerSize) || !bytes.has(kFileHeaderSize, headerSize))
        return false;
    h.offBits = offBits;
    h.headerSize = headerSize;
    quint32 width = 0, height = 0, bitCount = 0;
    if (headerSize == kCoreHeaderSize) {
        if (!bytes.u16(18, width) || !bytes.u16(20, height) || !bytes.u16(24, bitCount))
            return false;
        h.width = width;
        h.height = height;
    } else if (headerSize >= 16) {
        if (!bytes.u32(18, width) || !bytes.u32(22, height) || !bytes.u16(28, bitCount))
            return false;
        h.width = qint32(width);
        h.height = qint32(height);
        quint32 value = 0;
        if (headerSize >= 20 && bytes.u32(30, value))
            h.compression = value;
        if (headerSize >= 36 && bytes.u32(46, value))
            h.coloursUsed = value;
    } else {
        return false;
    }
    h.bitCount = int(bitCount);
    static constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
    // Within these bounds every size computed from the header below (stride x rows, offsets)
    // stays far from overflowing.
    return h.width > 0 && h.height != 0 && h.width <= kMaxTilesetWidth &&
           h.rows() <= kMaxTilesetHeight && h.width * h.rows() <= kMaxTilesetPixels &&
           std::find(std::begin(kDepths), std::end(kDepths), h.bitCount) != std::end(kDepths);
}

// Where the pixel data begins: after the headers, the masks and the colour table, or at the
// offset the file header gives when that is further.
qint64 PixelDataStart(const BmpHeader& h) {
    qint64 start = kFileHeaderSize + h.headerSize;
    if (h.headerSize == kInfoHeaderSize && h.compression == kBiBitfields)
        start += 12;
    else if (h.headerSize == kInfoHeaderSize && h.compression == kBiAlphaBitfields)
        start += 16;
    if (h.bitCount <= 8) {
        const qint64 colours =
            h.coloursUsed > 0 ? std::min<qint64>(h.coloursUsed, 256) : qint64(1) << h.bitCount;
        start += colours * (h.headerSize == kCoreHeaderSize ? 3 : 4);
    }
    return std::max(start, h.offBits);
}

bool Uncompressed(const BmpHeader& h) {
    return h.compression == kBiRgb || h.compression == kBiBitfields;
}

// Whether the file holds all the pixel data its header announces. The reader of the other
// depths would otherwise accept a cut-off file and fill the missing rows.
bool PixelDataComplete(const Bytes& bytes, const BmpHeader& h) {
    const qint64 start = PixelDataStart(h);
    if (Uncompressed(h))
        return bytes.has(start, h.stride() * h.rows());
    if ((h.compression == kBiRle8 && h.bitCount == 8) ||
        (h.compression == kBiRle4 && h.bitCount == 4))
        return RleComplete(bytes, start, h);
    return true;
}

// How many bytes of the file the pixel data can take at most, counted from its start:
// exactly stride x rows for uncompressed rows, and for RLE no more than 2 bytes a pixel
// (a run of one pixel) plus an end-of-line mark a row and the end-of-bitmap mark.
qint64 PixelDataBytes(const BmpHeader& h) {
    if (Uncompressed(h))
        return h.stride() * h.rows();
    if (h.compression == kBiRle8 || h.compression == kBiRle4)
        return 2 * h.width * h.rows() + 2 * h.rows() + 2;
    return 4 * h.width * h.rows();
}

} // namespace bmp
