#include "view/tileset.h"

#include "io/error.h"
#include "io/regular_file.h"
#include "view/bmp_header.h"
#include "view/bmp_pixels.h"
#include "view/view_texts.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>

using namespace bmp;

namespace {

// The headers, masks and colour table are read from this many bytes at most, and the pixel
// data must begin within the first kMaxPixelDataStart bytes of the file.
constexpr qint64 kHeaderBytes = 64 * 1024;
constexpr qint64 kMaxPixelDataStart = 1024 * 1024;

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
