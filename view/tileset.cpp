#include "view/tileset.h"

#include "io/error.h"
#include "io/regular_file.h"
#include "view/view_texts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiRle8 = 1;
constexpr quint32 kBiRle4 = 2;
constexpr quint32 kBiBitfields = 3;
constexpr quint32 kBiAlphaBitfields = 6;

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kCoreHeaderSize = 12; // the old OS/2 header with 16-bit sizes
constexpr qint64 kInfoHeaderSize = 40;

// The headers, masks and colour table are read from this many bytes at most, and the pixel
// data must begin within the first kMaxPixelDataStart bytes of the file.
constexpr qint64 kHeaderBytes = 64 * 1024;
constexpr qint64 kMaxPixelDataStart = 1024 * 1024;

// Little-endian reads that fail instead of going past the end of the file's bytes.
class Bytes {
  public:
    explicit Bytes(const QByteArray& data) : data_(data) {}

    bool has(qint64 offset, qint64 count) const {
        return offset >= 0 && count >= 0 && offset <= data_.size() &&
               count <= data_.size() - offset;
    }
    const uchar* at(qint64 offset) const {
        return reinterpret_cast<const uchar*>(data_.constData()) + offset;
    }
    bool u16(qint64 offset, quint32& value) const {
        if (!has(offset, 2))
            return false;
        const uchar* p = at(offset);
        value = quint32(p[0]) | quint32(p[1]) << 8;
        return true;
    }
    qint64 size() const { return data_.size(); }
    bool u32(qint64 offset, quint32& value) const {
        if (!has(offset, 4))
            return false;
        const uchar* p = at(offset);
        value = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        return true;
    }

  private:
    const QByteArray& data_;
};

struct BmpHeader {
    qint64 offBits = 0;
    qint64 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative for a top-down bitmap
    int bitCount = 0;
    quint32 compression = kBiRgb;
    qint64 coloursUsed = 0;

    qint64 rows() const { return height < 0 ? -height : height; }
    qint64 stride() const { return (width * bitCount + 31) / 32 * 4; }
};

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

// Reads up to `size` bytes from the file's current position.
bool ReadBytes(QFile& file, qint64 size, QByteArray& data) {
    while (size > 0) {
        const QByteArray chunk = file.read(size);
        if (chunk.isEmpty())
            return file.error() == QFileDevice::NoError;
        data += chunk;
        size -= chunk.size();
    }
    return true;
}

} // namespace

bool LoadTileset(const QString& path, Tileset& out, QString* error) {
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return false;
    // The headers first, then only as many bytes as the pixel data they announce can take:
    // the file's size never decides how much is read.
    const qint64 fileSize = file.size();
    QByteArray data;
    if (!ReadBytes(file, std::min(fileSize, kHeaderBytes), data))
        return Fail(error, file.errorString());
    BmpHeader header;
    if (!ReadHeader(Bytes(data), header))
        return Fail(error, kNotABitmapReason);
    const qint64 start = header.bitCount == 32 ? header.offBits : PixelDataStart(header);
    if (start > kMaxPixelDataStart)
        return Fail(error, kPixelsStartTooFarReason);
    const qint64 end = start + PixelDataBytes(header);
    // Uncompressed rows that the file is too short to hold: refused without reading on.
    if ((Uncompressed(header) || header.bitCount == 32) && end > fileSize)
        return Fail(error, kBitmapShorterThanPixelsReason);
    const qint64 wanted = std::min(end, fileSize);
    if (wanted > data.size() && !ReadBytes(file, wanted - data.size(), data))
        return Fail(error, file.errorString());
    if (data.size() > wanted)
        data.truncate(int(wanted));
    const Bytes bytes(data);
    if (header.bitCount == 32) {
        Tileset result;
        if (!Decode32(bytes, header, result))
            return Fail(error, kBitmapUndecodableReason);
        out = result;
        return true;
    }
    if (!PixelDataComplete(bytes, header))
        return Fail(error, kBitmapCutShortReason);
    QImage image;
    if (DecodedHere(header)) {
        if (!DecodeUncompressed(bytes, header, image))
            return Fail(error, kBitmapUndecodableReason);
    } else {
        // The toolkit's own BMP reader, asked by name: left to find the format itself, it
        // would load every image plugin to ask each whether it reads these bytes.
        QBuffer buffer(&data);
        QImageReader reader(&buffer, "bmp");
        reader.setAutoDetectImageFormat(false);
        image = reader.read().convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return Fail(error, kBitmapUndecodableReason);
    }
    out.image = image;
    out.hasAlpha = false;
    return true;
}
