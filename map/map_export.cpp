#include "map/map_export.h"

#include "io/error.h"
#include "io/file_primitives.h"
#include "io/safe_file.h"
#include "map/map_texts.h"

#include <algorithm>
#include <cstring>

QByteArray HH(int32_t v) {
    if (v < 0)
        return QByteArrayLiteral("FF"); // the 64-bit two's complement begins with FF
    const QByteArray hex = QByteArray::number(v, 16).toUpper();
    if (hex.size() == 1)
        return '0' + hex;
    return hex.left(2);
}

QByteArray ExportLabel(const QByteArray& name) {
    QByteArray label = name;
    for (char& c : label) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = char(u + 0x20);
        else if (u == ' ')
            c = '_';
    }
    return label;
}

namespace {

// The two digits of HH(v) written at `out`, without building a text per cell.
void PutHH(char* out, int32_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (v < 0) {
        out[0] = out[1] = 'F';
        return;
    }
    // The two leading hexadecimal digits: shift right by whole digits until at most two stay.
    uint32_t u = uint32_t(v);
    while (u > 0xff)
        u >>= 4;
    out[0] = kDigits[u >> 4];
    out[1] = kDigits[u & 0xf];
}

} // namespace

bool WriteExportFile(QIODevice& device, const MapDocument& doc) {
    if (!WriteLine(device, "map_" + ExportLabel(doc.name) + ':'))
        return false;
    if (!WriteLine(device, "\t.db $" + HH(doc.width) + ",$" + HH(doc.height)))
        return false;
    // Each row is "\t.db " and "$HH" per cell with "," between, then CR LF: built in one
    // buffer and written in blocks of rows.
    const qsizetype rowBytes = 5 + 4 * qsizetype(std::max(doc.width, 0)) + 2; // at most
    QByteArray block;
    for (int32_t y = 0; y < doc.height; ++y) {
        const qsizetype start = block.size();
        block.resize(start + rowBytes);
        char* p = block.data() + start;
        std::memcpy(p, "\t.db ", 5);
        p += 5;
        for (int32_t x = 0; x < doc.width; ++x) {
            if (x > 0)
                *p++ = ',';
            *p++ = '$';
            PutHH(p, doc.tiles.valueOrZero(x, y));
            p += 2;
        }
        *p++ = '\r';
        *p++ = '\n';
        block.resize(p - block.constData());
        if (block.size() >= 65536 || y == doc.height - 1) {
            if (!WriteText(device, block))
                return false;
            block.clear();
        }
    }
    return true;
}

bool MapBinaryForm(const MapDocument& doc, QByteArray* out, QString* error) {
    if (doc.width < 1 || doc.width > 255 || doc.height < 1 || doc.height > 255)
        return Fail(error, kBinarySizeReason.arg(doc.width).arg(doc.height));
    QByteArray bytes(2 + qsizetype(doc.width) * doc.height, Qt::Uninitialized);
    bytes[0] = char(doc.width);
    bytes[1] = char(doc.height);
    char* cell = bytes.data() + 2;
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            const int32_t tile = doc.tiles.valueOrZero(x, y);
            if (tile < 0 || tile > 255)
                return Fail(error, kBinaryCellReason.arg(x).arg(y).arg(tile));
            *cell++ = char(tile);
        }
    }
    *out = bytes;
    return true;
}

bool ExportMapFile(const QString& path, const MapDocument& doc, QString* error) {
    return WriteFileSafely(
        path, [&doc](QIODevice& device) { return WriteExportFile(device, doc); }, error);
}

QString ExportPathInFolder(const QByteArray& name, const QString& folder) {
    // The name must stay a file name inside the folder: no folder separator, and no 0x00
    // byte, which would cut the path short when handed to the system.
    if (name.contains('/') || name.contains('\\') || name.contains('\0'))
        return QString();
    return folder + QLatin1Char('/') + QString::fromLatin1(name) + kExportExtension;
}
