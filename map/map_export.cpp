#include "map/map_export.h"

#include "io/file_primitives.h"
#include "io/safe_file.h"
#include "map/map_texts.h"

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

bool WriteExportFile(QIODevice& device, const MapDocument& doc) {
    if (!WriteLine(device, "map_" + ExportLabel(doc.name) + ':'))
        return false;
    if (!WriteLine(device, "\t.db $" + HH(doc.width) + ",$" + HH(doc.height)))
        return false;
    QByteArray row;
    for (int32_t y = 0; y < doc.height; ++y) {
        row = QByteArrayLiteral("\t.db ");
        for (int32_t x = 0; x < doc.width; ++x) {
            if (x > 0)
                row += ',';
            row += '$';
            row += HH(doc.tiles.valueOrZero(x, y));
        }
        if (!WriteLine(device, row))
            return false;
    }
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
