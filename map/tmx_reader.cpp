#include "map/map_texts.h"
#include "map/tmx_format.h"
#include "map/tmx_markup.h"

#include "io/error.h"
#include "io/file_name.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>
#include <zlib.h>

using namespace tmx;

namespace {

// Gid bits 28 to 31: flipped horizontally, vertically, diagonally, rotated (hexagonal).
constexpr uint32_t kFlagBits = 0xF0000000u;

// The decimal digits of an unsigned 32-bit number, nothing else.
std::optional<uint32_t> ParseUInt(QStringView text) {
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + uint64_t(c.unicode() - '0');
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return uint32_t(value);
}

class TmxReader {
  public:
    // The reader of the file's bytes, or of its text decoded beforehand.
    TmxReader(const QByteArray& bytes, const std::optional<QString>& layerName)
        : xml_(bytes), layerName_(layerName) {}
    TmxReader(const QString& text, const std::optional<QString>& layerName)
        : xml_(text), layerName_(layerName) {}

    bool read(const QString& fallbackName, MapDocument& doc, QString* error);

  private:
    // The next token; false once the input is malformed or refused (error_ says why).
    bool next();
    bool fail(const QString& reason) {
        if (error_.isEmpty())
            error_ = reason;
        return false;
    }
    bool skipElement();
    bool readMap();
    bool readMapAttributes();
    bool readProperties();
    bool readTileset();
    bool readLayers(); // the children of <map> or of a <group>
    bool readLayer();
    bool readData();
    bool readCsv(QStringView text);
    bool finishCsv();
    bool decodeBase64(const QByteArray& text, const QString& compression);
    bool addCell(uint32_t gid);
    bool buildMap(const QString& fallbackName, MapDocument& doc);
    QString layerLabel() const { return kTmxLayerLabel.arg(chosenName_); }

    QXmlStreamReader xml_;
    std::optional<QString> layerName_;
    QString error_;
    int depth_ = 0;

    int32_t width_ = 0, height_ = 0;
    std::optional<QString> nameProperty_;
    std::vector<uint32_t> firstGids_;
    bool layerFound_ = false;
    QString chosenName_;
    std::vector<uint32_t> gids_; // the chosen layer's cells, row by row

    // CSV parsing state, carried across text tokens.
    uint64_t csvValue_ = 0;
    bool csvDigits_ = false; // digits seen in the current field
    bool csvSpaced_ = false; // white space after those digits
    bool csvComma_ = false;  // a comma seen at all
};

bool TmxReader::next() {
    xml_.readNext();
    if (xml_.hasError()) {
        return fail(kTmxMalformedXml.arg(xml_.lineNumber())
                        .arg(xml_.columnNumber())
                        .arg(xml_.errorString()));
    }
    switch (xml_.tokenType()) {
    case QXmlStreamReader::DTD:
        return fail(kTmxDtdRefused);
    case QXmlStreamReader::EntityReference:
        return fail(kTmxUndeclaredEntity.arg(xml_.name()));
    case QXmlStreamReader::StartElement:
        if (++depth_ > kMaxDepth)
            return fail(kTmxTooDeep.arg(kMaxDepth));
        break;
    case QXmlStreamReader::EndElement:
        --depth_;
        break;
    default:
        break;
    }
    return true;
}

// Skips the rest of the current element, its children included.
bool TmxReader::skipElement() {
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
    }
    return false;
}

bool TmxReader::read(const QString& fallbackName, MapDocument& doc, QString* error) {
    const bool ok = [&] {
        while (next()) {
            if (xml_.isStartElement()) {
                if (xml_.name() != QLatin1String("map"))
                    return fail(kTmxNotAMap.arg(xml_.name()));
                if (!readMap())
                    return false;
            } else if (xml_.isEndDocument()) {
                return buildMap(fallbackName, doc);
            }
        }
        return false;
    }();
    return ok || Fail(error, error_);
}

bool TmxReader::readMap() {
    if (!readMapAttributes())
        return false;
    return readLayers();
}

bool TmxReader::readMapAttributes() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QStringView orientation = a.value(QLatin1String("orientation"));
    if (orientation != QLatin1String("orthogonal"))
        return fail(kTmxNotOrthogonal.arg(orientation));
    const std::optional<uint32_t> tileWidth = ParseUInt(a.value(QLatin1String("tilewidth")));
    const std::optional<uint32_t> tileHeight = ParseUInt(a.value(QLatin1String("tileheight")));
    if (tileWidth != uint32_t(kTileSize) || tileHeight != uint32_t(kTileSize))
        return fail(kTmxWrongTileSize.arg(a.value(QLatin1String("tilewidth")))
                        .arg(a.value(QLatin1String("tileheight"))));
    const QStringView infinite = a.value(QLatin1String("infinite"));
    if (infinite == QLatin1String("1"))
        return fail(kTmxInfinite);
    if (!infinite.isEmpty() && infinite != QLatin1String("0"))
        return fail(kTmxBadInfinite.arg(infinite));
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    if (!width || !height || *width < 1 || *height < 1 || *width > uint32_t(kMaxSide) ||
        *height > uint32_t(kMaxSide))
        return fail(kTmxMapSizeOutOfRange.arg(a.value(QLatin1String("width")))
                        .arg(a.value(QLatin1String("height"))));
    width_ = int32_t(*width);
    height_ = int32_t(*height);
    return true;
}

// The children of <map>, or of a <group> inside it: properties (of <map> only), tilesets,
// tile layers and groups; anything else is skipped.
bool TmxReader::readLayers() {
    const int depth = depth_;
    const bool inMap = xml_.name() == QLatin1String("map");
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
        if (!xml_.isStartElement())
            continue;
        const QStringView name = xml_.name();
        bool ok;
        if (inMap && name == QLatin1String("properties"))
            ok = readProperties();
        else if (inMap && name == QLatin1String("tileset"))
            ok = readTileset();
        else if (name == QLatin1String("layer"))
            ok = readLayer();
        else if (name == QLatin1String("group"))
            ok = readLayers();
        else
            ok = skipElement();
        if (!ok)
            return false;
    }
    return false;
}

bool TmxReader::readProperties() {
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
        if (!xml_.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml_.attributes();
        if (xml_.name() != QLatin1String("property") ||
            a.value(QLatin1String("name")) != QLatin1String("name")) {
            if (!skipElement())
                return false;
            continue;
        }
        const QStringView type = a.value(QLatin1String("type"));
        if (!type.isEmpty() && type != QLatin1String("string"))
            return fail(kTmxNamePropertyNotString.arg(type));
        if (a.hasAttribute(QLatin1String("value"))) {
            nameProperty_ = a.value(QLatin1String("value")).toString();
            if (!skipElement())
                return false;
        } else {
            // Tiled writes a value with a line break as the element's text.
            QString text;
            const int propertyDepth = depth_;
            while (next()) {
                if (xml_.isEndElement() && depth_ < propertyDepth)
                    break;
                if (xml_.isCharacters())
                    text += xml_.text();
            }
            if (!error_.isEmpty())
                return false;
            nameProperty_ = text;
        }
    }
    return false;
}

bool TmxReader::readTileset() {
    const std::optional<uint32_t> firstGid =
        ParseUInt(xml_.attributes().value(QLatin1String("firstgid")));
    if (!firstGid || *firstGid < 1 || (*firstGid & kFlagBits))
        return fail(kTmxBadFirstGid.arg(xml_.attributes().value(QLatin1String("firstgid"))));
    if (std::find(firstGids_.begin(), firstGids_.end(), *firstGid) != firstGids_.end())
        return fail(kTmxDuplicateFirstGid.arg(*firstGid));
    // An external tileset (source="...") is not read: only its firstgid matters here.
    firstGids_.push_back(*firstGid);
    return skipElement();
}

bool TmxReader::readLayer() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QString name = a.value(QLatin1String("name")).toString();
    if (layerFound_ || (layerName_ && name != *layerName_))
        return skipElement();
    layerFound_ = true;
    chosenName_ = name;
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    if (width != uint32_t(width_) || height != uint32_t(height_))
        return fail(kTmxLayerSizeMismatch.arg(layerLabel())
                        .arg(a.value(QLatin1String("width")))
                        .arg(a.value(QLatin1String("height")))
                        .arg(width_)
                        .arg(height_));
    gids_.reserve(size_t(width_) * size_t(height_));
    const int depth = depth_;
    bool data = false;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth) {
            if (!data)
                return fail(kTmxLayerNoData.arg(layerLabel()));
            return true;
        }
        if (!xml_.isStartElement())
            continue;
        if (xml_.name() == QLatin1String("data")) {
            if (data)
                return fail(kTmxLayerTwoData.arg(layerLabel()));
            data = true;
            if (!readData())
                return false;
        } else if (!skipElement()) {
            return false;
        }
    }
    return false;
}

bool TmxReader::readData() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QString encoding = a.value(QLatin1String("encoding")).toString();
    const QString compression = a.value(QLatin1String("compression")).toString();
    const bool csv = encoding == QLatin1String("csv");
    const bool base64 = encoding == QLatin1String("base64");
    if (!csv && !base64 && !encoding.isEmpty())
        return fail(kTmxUnknownEncoding.arg(layerLabel(), encoding));
    if (compression == QLatin1String("zstd"))
        return fail(kTmxZstd.arg(layerLabel()));
    if (!compression.isEmpty() &&
        (!base64 || (compression != QLatin1String("zlib") && compression != QLatin1String("gzip"))))
        return fail(kTmxUnknownCompression.arg(layerLabel(), compression));

    const int64_t cells = int64_t(width_) * height_;
    // Compressed data may be a little larger than the cells it holds, never twice as large.
    const qsizetype maxBase64 = qsizetype((cells * 4 * 2 + 256) / 3 * 4);
    QByteArray base64Text;
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            break;
        if (xml_.isCharacters()) {
            const QStringView text = xml_.text();
            if (csv) {
                if (!readCsv(text))
                    return false;
            } else if (base64) {
                for (QChar c : text) {
                    if (IsXmlSpace(c))
                        continue;
                    if (base64Text.size() >= maxBase64)
                        return fail(kTmxLayerDataOverflow.arg(layerLabel()).arg(cells));
                    base64Text.append(char(c.unicode() < 0x80 ? c.unicode() : '!'));
                }
            } else if (!xml_.isWhitespace()) {
                return fail(kTmxTextAmongTiles.arg(layerLabel()));
            }
        } else if (xml_.isStartElement()) {
            if (xml_.name() == QLatin1String("chunk"))
                return fail(kTmxChunks.arg(layerLabel()));
            if (csv || base64 || xml_.name() != QLatin1String("tile"))
                return fail(kTmxUnexpectedElement.arg(layerLabel()).arg(xml_.name()));
            const QXmlStreamAttributes tile = xml_.attributes();
            uint32_t gid = 0;
            if (tile.hasAttribute(QLatin1String("gid"))) {
                const std::optional<uint32_t> parsed = ParseUInt(tile.value(QLatin1String("gid")));
                if (!parsed)
                    return fail(kTmxTileGidNotNumber.arg(layerLabel())
                                    .arg(tile.value(QLatin1String("gid"))));
                gid = *parsed;
            }
            if (!addCell(gid) || !skipElement())
                return false;
        }
    }
    if (!error_.isEmpty())
        return false;
    if (csv && !finishCsv())
        return false;
    if (base64 && !decodeBase64(base64Text, compression))
        return false;
    if (int64_t(gids_.size()) != cells)
        return fail(kTmxLayerCellCount.arg(layerLabel(), Cells(int64_t(gids_.size())))
                        .arg(width_)
                        .arg(height_)
                        .arg(cells));
    return true;
}

bool TmxReader::addCell(uint32_t gid) {
    if (int64_t(gids_.size()) >= int64_t(width_) * height_)
        return fail(kTmxLayerTooManyCells.arg(layerLabel())
                        .arg(int64_t(width_) * height_)
                        .arg(width_)
                        .arg(height_));
    gids_.push_back(gid);
    return true;
}

// Numbers separated by commas, white space around them.
bool TmxReader::readCsv(QStringView text) {
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (csvSpaced_)
                return fail(kTmxCsvNoComma.arg(layerLabel()));
            csvValue_ = csvValue_ * 10 + uint64_t(c.unicode() - '0');
            if (csvValue_ > 0xFFFFFFFFu)
                return fail(kTmxCsvTooLarge.arg(layerLabel()));
            csvDigits_ = true;
        } else if (c == QLatin1Char(',')) {
            if (!csvDigits_)
                return fail(kTmxCsvEmptyField.arg(layerLabel()));
            if (!addCell(uint32_t(csvValue_)))
                return false;
            csvValue_ = 0;
            csvDigits_ = csvSpaced_ = false;
            csvComma_ = true;
        } else if (IsXmlSpace(c)) {
            csvSpaced_ = csvDigits_;
        } else {
            return fail(kTmxCsvBadCharacter.arg(layerLabel(), QString(c)));
        }
    }
    return true;
}

bool TmxReader::finishCsv() {
    if (csvDigits_)
        return addCell(uint32_t(csvValue_));
    if (csvComma_)
        return fail(kTmxCsvEmptyField.arg(layerLabel()));
    return true;
}

bool TmxReader::decodeBase64(const QByteArray& text, const QString& compression) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(kTmxNotBase64.arg(layerLabel()));
    const int64_t cells = int64_t(width_) * height_;
    QByteArray bytes;
    if (compression.isEmpty()) {
        bytes = *decoded;
    } else {
        // Inflated into room for one byte more than the cells need, so that a stream that
        // would give more stops there.
        bytes = QByteArray(qsizetype(cells * 4 + 1), Qt::Uninitialized);
        z_stream stream{};
        const int windowBits = compression == QLatin1String("gzip") ? 15 + 16 : 15;
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return fail(kTmxCantInflate.arg(layerLabel()));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded.decoded.constData()));
        stream.avail_in = uInt(decoded.decoded.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        const int result = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        const uInt left = stream.avail_in;
        inflateEnd(&stream);
        if (result == Z_BUF_ERROR && stream.avail_out == 0)
            return fail(kTmxInflatesTooMuch.arg(layerLabel()).arg(cells));
        if (result != Z_STREAM_END || left != 0)
            return fail(kTmxDamagedCompression.arg(layerLabel(), compression));
        bytes.truncate(qsizetype(produced));
    }
    if (bytes.size() % 4 != 0 || bytes.size() / 4 > cells)
        return fail(kTmxBase64ByteCount.arg(layerLabel())
                        .arg(bytes.size())
                        .arg(width_)
                        .arg(height_)
                        .arg(cells));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); i += 4)
        gids_.push_back(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                        uint32_t(b[i + 3]) << 24);
    return true;
}

bool ToMapName(const QString& text, const QString& source, QByteArray& name, QString& error) {
    // The export is named after the map: an empty name would make it the hidden file ".z80".
    if (text.isEmpty()) {
        error = kTmxEmptyName.arg(source);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            error = kTmxNameNotLatin1.arg(source, Hex(c.unicode(), 4, "U+"));
            return false;
        }
        if (!IsAllowedNameByte(uchar(c.unicode()))) {
            error = kTmxNameControl.arg(source, Hex(c.unicode(), 2, "0x"));
            return false;
        }
        bytes.append(char(c.unicode()));
    }
    name = bytes;
    return true;
}

bool TmxReader::buildMap(const QString& fallbackName, MapDocument& doc) {
    if (!layerFound_) {
        if (layerName_)
            return fail(kTmxNoNamedLayer.arg(*layerName_));
        return fail(kTmxNoLayer);
    }
    QByteArray name;
    QString nameError;
    if (nameProperty_ ? !ToMapName(*nameProperty_, kTmxNamePropertySource, name, nameError)
                      : !ToMapName(fallbackName, kTmxFileNameSource, name, nameError))
        return fail(nameError);

    std::vector<uint32_t> firstGids = firstGids_;
    std::sort(firstGids.begin(), firstGids.end());
    MapDocument read;
    ResetMapDocument(read, name, width_, height_);
    int chosen = -1;
    qsizetype chosenCell = 0;
    const auto cellText = [this](qsizetype i) {
        return kTmxCellPosition.arg(i % width_).arg(i / width_);
    };
    for (qsizetype i = 0; i < qsizetype(gids_.size()); ++i) {
        const uint32_t gid = gids_[size_t(i)];
        if (gid == 0)
            continue; // an empty cell: tile 0
        if (gid & kFlagBits)
            return fail(kTmxCellFlipped.arg(cellText(i), layerLabel()));
        const auto after = std::upper_bound(firstGids.begin(), firstGids.end(), gid);
        if (after == firstGids.begin())
            return fail(kTmxCellNoTileset.arg(cellText(i), layerLabel()).arg(gid));
        const int tileset = int(after - firstGids.begin()) - 1;
        if (chosen < 0) {
            chosen = tileset;
            chosenCell = i;
        } else if (tileset != chosen) {
            return fail(kTmxCellOtherTileset.arg(cellText(i), layerLabel(), cellText(chosenCell)));
        }
        read.tiles.at(int32_t(i % width_), int32_t(i / width_)) =
            int32_t(gid - firstGids[size_t(tileset)]);
    }
    doc = std::move(read);
    return true;
}

} // namespace

bool ReadTmx(const QByteArray& tmx, const QString& fallbackName,
             const std::optional<QString>& layerName, MapDocument& doc, QString* error) {
    if (tmx.size() > kTmxMaxBytes) {
        return Fail(error, kTmxTooLarge.arg(kTmxMaxBytes / (1024 * 1024)));
    }
    QString text;
    bool utf8 = false;
    if (!DecodeXml(tmx, text, utf8, error) || !CheckMarkup(text, error))
        return false;
    TmxReader reader = utf8 ? TmxReader(tmx, layerName) : TmxReader(text, layerName);
    return reader.read(fallbackName, doc, error);
}

QString TmxFallbackName(const QString& tmxPath) {
    return FileNameBytesAsLatin1(QFileInfo(tmxPath).completeBaseName());
}
