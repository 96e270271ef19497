#include "map/map_texts.h"
#include "map/tmx_format.h"
#include "map/tmx_markup.h"

#include "io/error.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

using namespace tmx;

namespace {

// What a TMX map can't carry: a size outside 1 to 255, a control byte in the name, a tileset
// that Tiled would number otherwise or can't name, cells outside the tileset.
bool CheckWritable(const MapDocument& doc, const TmxTileset& tileset, QString* error) {
    if (doc.width < 1 || doc.height < 1 || doc.width > kMaxSide || doc.height > kMaxSide) {
        return Fail(error, kTmxWriteSizeOutOfRange.arg(doc.width).arg(doc.height));
    }
    for (char c : doc.name) {
        if (!IsAllowedNameByte(uchar(c))) {
            return Fail(error, kTmxWriteNameControl.arg(Hex(uchar(c), 2, "0x")));
        }
    }
    // Tiled cuts a tileset image into as many columns as its width holds, whatever the TMX
    // says: a wider bitmap would number its tiles differently from Brindle.
    if (tileset.imageSize.width() != kTileSize) {
        return Fail(error, kTmxWriteTilesetWidth.arg(tileset.imageSize.width()));
    }
    // No image source: a path with bytes that are not UTF-8, which the XML can't hold.
    if (tileset.imageSource.isEmpty()) {
        return Fail(error, kTmxWriteImageNotUtf8);
    }
    int64_t bad = 0;
    int32_t badX = 0, badY = 0, badTile = 0;
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            const int32_t t = doc.tiles.valueOrZero(x, y);
            if (t >= 0 && t < tileset.tileCount)
                continue;
            if (bad++ == 0) {
                badX = x;
                badY = y;
                badTile = t;
            }
        }
    }
    if (bad > 0) {
        const QString range =
            tileset.tileCount > 0 ? kTmxTileRange.arg(tileset.tileCount - 1) : kTmxNoTiles;
        return Fail(error, kTmxWriteCellsOutsideTileset.arg(badX).arg(badY).arg(badTile).arg(
                               range, Cells(bad)));
    }
    return true;
}

// The map's tile layer as Tiled writes it: a line per row, a comma after every cell but the
// last.
QString CsvCells(const MapDocument& doc) {
    QString csv;
    csv.reserve(doc.width * doc.height * 4 + doc.height + 1);
    csv += QLatin1Char('\n');
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            csv += QString::number(doc.tiles.valueOrZero(x, y) + 1);
            if (x + 1 < doc.width || y + 1 < doc.height)
                csv += QLatin1Char(',');
        }
        csv += QLatin1Char('\n');
    }
    return csv;
}

// The one tileset: the bitmap, one tile wide, as the image of tiles from gid 1 on.
void WriteTilesetElement(QXmlStreamWriter& xml, const TmxTileset& tileset) {
    xml.writeStartElement(QStringLiteral("tileset"));
    xml.writeAttribute(QStringLiteral("firstgid"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("tiles"));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tilecount"), QString::number(tileset.tileCount));
    xml.writeAttribute(QStringLiteral("columns"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("source"), tileset.imageSource);
    xml.writeAttribute(QStringLiteral("width"), QString::number(tileset.imageSize.width()));
    xml.writeAttribute(QStringLiteral("height"), QString::number(tileset.imageSize.height()));
    xml.writeEndElement();
    xml.writeEndElement();
}

} // namespace

bool WriteTmx(const MapDocument& doc, const TmxTileset& tileset, QByteArray& tmx, QString* error) {
    if (!CheckWritable(doc, tileset, error))
        return false;
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("map"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("orientation"), QStringLiteral("orthogonal"));
    xml.writeAttribute(QStringLiteral("renderorder"), QStringLiteral("right-down"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(doc.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(doc.height));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("infinite"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("nextlayerid"), QStringLiteral("2"));
    xml.writeAttribute(QStringLiteral("nextobjectid"), QStringLiteral("1"));

    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("name"));
    xml.writeAttribute(QStringLiteral("value"), QString::fromLatin1(doc.name));
    xml.writeEndElement();
    xml.writeEndElement();

    WriteTilesetElement(xml, tileset);
    xml.writeStartElement(QStringLiteral("layer"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Tiles"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(doc.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(doc.height));
    xml.writeStartElement(QStringLiteral("data"));
    xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("csv"));
    xml.writeCharacters(CsvCells(doc));
    xml.writeEndElement(); // data
    xml.writeEndElement(); // layer
    xml.writeEndElement(); // map
    xml.writeEndDocument();
    if (xml.hasError()) {
        return Fail(error, kTmxWriteFailed);
    }
    tmx = out;
    return true;
}

QString TmxImageSource(const QString& tmxPath, const QString& imagePath) {
    if (!QStringView(imagePath).isValidUtf16()) // bytes that are not UTF-8 (io/file_name.h)
        return QString();
    const QDir folder = QFileInfo(tmxPath).absoluteDir();
    return QDir::fromNativeSeparators(
        folder.relativeFilePath(QFileInfo(imagePath).absoluteFilePath()));
}
