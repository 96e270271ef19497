#pragma once

#include <QByteArray>
#include <QtGlobal>

// The headers of a BMP file as the tileset reader takes them, read from the file's bytes with
// every offset checked: the file header, the info header (or the old OS/2 one), and where the
// pixel data lies and how far it may reach.
namespace bmp {

constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiRle8 = 1;
constexpr quint32 kBiRle4 = 2;
constexpr quint32 kBiBitfields = 3;
constexpr quint32 kBiAlphaBitfields = 6;

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kCoreHeaderSize = 12; // the old OS/2 header with 16-bit sizes
constexpr qint64 kInfoHeaderSize = 40;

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

// The headers of `bytes`, when they are those of a bitmap of a depth and a size a tileset may
// have.
bool ReadHeader(const Bytes& bytes, BmpHeader& h);
// Where the pixel data begins: after the headers, the masks and the colour table, or at the
// offset the file header gives when that is further.
qint64 PixelDataStart(const BmpHeader& h);
bool Uncompressed(const BmpHeader& h);
// Whether the file holds all the pixel data its header announces.
bool PixelDataComplete(const Bytes& bytes, const BmpHeader& h);
// How many bytes of the file the pixel data can take at most, counted from its start.
qint64 PixelDataBytes(const BmpHeader& h);

} // namespace bmp
