#include "view/bmp_pixels.h"

#include "view/tileset.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace bmp {

// One channel of a 32-bit pixel scaled to 8 bits.
uint Channel(quint32 pixel, quint32 mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::bit_width(mask >> shift);
    const quint64 value = (pixel & mask) >> shift;
    if (bits >= 8)
        return uint(value >> (bits - 8));
    return uint(value * 255 / ((quint64(1) << bits) - 1));
}

// 32-bit bitmaps are decoded here, since their fourth byte is the alpha channel.
bool Decode32(const Bytes& bytes, const BmpHeader& h, Tileset& out) {
    if (h.headerSize < kInfoHeaderSize || h.offBits < kFileHeaderSize + h.headerSize)
        return false;
    quint32 red = 0x00ff0000, green = 0x0000ff00, blue = 0x000000ff, alpha = 0xff000000;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        if (h.headerSize == 64) // OS/2 2.x: 3 means Huffman coding there
            return false;
        // The masks follow the 40-byte header or are part of a longer one, at the same place.
        if (!bytes.u32(54, red) || !bytes.u32(58, green) || !bytes.u32(62, blue))
            return false;
        alpha = 0;
        if ((h.headerSize >= 56 || h.compression == kBiAlphaBitfields) && !bytes.u32(66, alpha))
            return false;
    } else if (h.compression != kBiRgb) {
        return false;
    }
    const qint64 rows = h.rows();
    const qint64 stride = h.width * 4;
    if (!bytes.has(h.offBits, stride * rows))
        return false;
    QImage image(int(h.width), int(rows), QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    bool anyAlpha = false;
    for (qint64 r = 0; r < rows; ++r) {
        const uchar* src = bytes.at(h.offBits + r * stride);
        const int y = int(h.height < 0 ? r : rows - 1 - r);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (qint64 x = 0; x < h.width; ++x, src += 4) {
            const quint32 v = quint32(src[0]) | quint32(src[1]) << 8 | quint32(src[2]) << 16 |
                              quint32(src[3]) << 24;
            const uint a = Channel(v, alpha);
            anyAlpha = anyAlpha || a != 0;
            dst[x] =
                qRgba(int(Channel(v, red)), int(Channel(v, green)), int(Channel(v, blue)), int(a));
        }
    }
    if (anyAlpha) {
        out.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.hasAlpha = true;
        return true;
    }
    // All alpha bytes zero: the bitmap is an opaque one.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    out.image = image;
    out.hasAlpha = false;
    return true;
}

// One channel of a 16-bit pixel scaled to 8 bits as the toolkit's reader scales it (a 5-bit
// channel times 8, a 6-bit one times 4), so that a tileset's pixels stay what they were.
uint Channel16(quint32 pixel, quint32 mask) {
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const quint32 scale = 256 / ((mask >> shift) + 1);
    return ((pixel & mask) >> shift) * scale & 0xff;
}

// Whether DecodeUncompressed reads the bitmap: rows without compression at 1, 4, 8, 16 and
// 24 bits. The run-length kinds and the rarer layouts go to the toolkit's reader.
bool DecodedHere(const BmpHeader& h) {
    if (h.bitCount == 32 || h.coloursUsed > 256)
        return false;
    if (h.compression == kBiRgb)
        return true;
    return h.compression == kBiBitfields && h.bitCount == 16 &&
           (h.headerSize == kInfoHeaderSize || (h.headerSize >= 52 && h.headerSize != 64));
}

// The colours of a 1, 4 or 8-bit bitmap; an index past its table is opaque black.
bool ReadPalette(const Bytes& bytes, const BmpHeader& h, QRgb (&palette)[256]) {
    std::fill(std::begin(palette), std::end(palette), qRgb(0, 0, 0));
    const qint64 entry = h.headerSize == kCoreHeaderSize ? 3 : 4;
    const qint64 table = kFileHeaderSize + h.headerSize;
    const qint64 colours = h.coloursUsed > 0 && h.headerSize != kCoreHeaderSize
                               ? h.coloursUsed
                               : qint64(1) << h.bitCount;
    if (!bytes.has(table, colours * entry))
        return false;
    for (qint64 i = 0; i < colours; ++i) {
        const uchar* c = bytes.at(table + i * entry);
        palette[i] = qRgb(c[2], c[1], c[0]);
    }
    return true;
}

// The rows of a bitmap that DecodedHere takes, as opaque RGB32.
bool DecodeUncompressed(const Bytes& bytes, const BmpHeader& h, QImage& out) {
    const qint64 rows = h.rows();
    const qint64 stride = h.stride();
    const qint64 start = PixelDataStart(h);
    QRgb palette[256];
    if (!bytes.has(start, stride * rows) || (h.bitCount <= 8 && !ReadPalette(bytes, h, palette)))
        return false;
    quint32 red = 0x7c00, green = 0x03e0, blue = 0x001f;
    if (h.bitCount == 16 && h.compression == kBiBitfields &&
        (!bytes.u32(54, red) || !bytes.u32(58, green) || !bytes.u32(62, blue)))
        return false;
    QImage image(int(h.width), int(rows), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const int width = int(h.width);
    for (qint64 r = 0; r < rows; ++r) {
        const uchar* src = bytes.at(start + r * stride);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(h.height < 0 ? r : rows - 1 - r)));
        switch (h.bitCount) {
        case 1:
            for (int x = 0; x < width; ++x)
                dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
            break;
        case 4:
            for (int x = 0; x < width; ++x)
                dst[x] = palette[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0f];
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                dst[x] = palette[src[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const quint32 v = quint32(src[2 * x]) | quint32(src[2 * x + 1]) << 8;
                dst[x] =
                    qRgb(int(Channel16(v, red)), int(Channel16(v, green)), int(Channel16(v, blue)));
            }
            break;
        default: // 24
            for (int x = 0; x < width; ++x)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        }
    }
    out = image;
    return true;
}

} // namespace bmp
