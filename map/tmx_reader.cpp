/*
 * Reads a TMX map in stages: a size limit on the bytes, decoding and a markup check, then one
 * forward pass over the XML tokens. The pass gathers state as elements go by: the map's size, its
 * name property, the first gids of its tilesets and the chosen layer's cells. The cells become
 * tiles after the document has ended, when the list of first gids is complete. A failure inside
 * the pass travels up as false, while the first reason stays in error_ until read() hands it to
 * the caller.
 */
#include "map/tmx_reader.h"

#include "map/map_texts.h"
#include "map/tmx_format.h"
#include "map/tmx_markup.h"

#include "io/error.h"
#include "io/file_name.h"

#include <QFileInfo>
#include <algorithm>

namespace tmx {

std::optional<uint32_t> ParseUInt(QStringView text) {
    // Ten digits hold 4294967295, the largest value, and keep the 64-bit sum from overflowing.
    // 4294967296 also has ten digits, so it gets past this test and is refused after the loop.
    // Leading zeros count towards the ten.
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

// Keeps depth_ in step with the tokens: at a start tag it counts that element, at an end tag it no
// longer does. The loops that consume an element depend on this. For one noted at depth 3, a child
// goes to 4 and its end tag back to 3, so the loop goes on; the element's own end tag gives 2 and
// stops it.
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
        // A tag that closes itself still gives a start and an end token, so an element without
        // content ends here too.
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
                // Success comes from the end of the document and not from the end tag of the map,
                // so malformed XML after that tag still fails the read.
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
    // An empty optional equals no number, so a missing or malformed tile size is refused here as
    // well.
    if (tileWidth != uint32_t(kTileSize) || tileHeight != uint32_t(kTileSize))
        return fail(kTmxWrongTileSize.arg(a.value(QLatin1String("tilewidth")))
                        .arg(a.value(QLatin1String("tileheight"))));
    const QStringView infinite = a.value(QLatin1String("infinite"));
    if (infinite == QLatin1String("1"))
        return fail(kTmxInfinite);
    // A missing or empty attribute counts as "0", a finite map.
    if (!infinite.isEmpty() && infinite != QLatin1String("0"))
        return fail(kTmxBadInfinite.arg(infinite));
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    // The range is checked on the unsigned values, before they are narrowed to int32_t.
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
    // Taken before the loop, because next() changes the current name. In a group it is false, so
    // properties and tilesets there are skipped.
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

// If several properties are called "name", the last one wins, since each overwrites nameProperty_.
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
            // The loop above ends in two ways: at the property's end tag, with error_ still empty,
            // or because next() failed and set it. Without this test a cut-off text would be taken
            // as the name.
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
    // A first gid must leave the four flag bits clear, so the largest one accepted is 0x0FFFFFFF.
    if (!firstGid || *firstGid < 1 || (*firstGid & kFlagBits))
        return fail(kTmxBadFirstGid.arg(xml_.attributes().value(QLatin1String("firstgid"))));
    if (std::find(firstGids_.begin(), firstGids_.end(), *firstGid) != firstGids_.end())
        return fail(kTmxDuplicateFirstGid.arg(*firstGid));
    // An external tileset (source="...") is not read: only its firstgid matters here.
    firstGids_.push_back(*firstGid);
    return skipElement();
}

namespace {

// Sets `name` only once the whole text has passed. Each character becomes one byte of the same
// value: U+00E9 gives 0xE9, while U+0100 is refused.
bool ToMapName(const QString& text, const QString& source, QByteArray& name, QString& error) {
    // The export is named after the map: an empty name would make it the hidden file ".z80".
    if (text.isEmpty()) {
        error = kTmxEmptyName.arg(source);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // The loop sees UTF-16 units, so a character above U+FFFF is reported by its first
        // surrogate: U+1F600 appears as U+D83D.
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

} // namespace

// Needs layerFound_ to imply that cells_ holds a value, as cells_ is dereferenced without a test
// of its own.
bool TmxReader::buildMap(const QString& fallbackName, MapDocument& doc) {
    if (!layerFound_) {
        if (layerName_)
            return fail(kTmxNoNamedLayer.arg(*layerName_));
        return fail(kTmxNoLayer);
    }
    QByteArray name;
    QString nameError;
    // A name property that is present but empty is an error; the fallback serves only when there
    // is none.
    if (nameProperty_ ? !ToMapName(*nameProperty_, kTmxNamePropertySource, name, nameError)
                      : !ToMapName(fallbackName, kTmxFileNameSource, name, nameError))
        return fail(nameError);

    // Built aside and moved at the end, so a failure leaves the caller's document as it was.
    MapDocument read;
    ResetMapDocument(read, name, width_, height_);
    if (!cells_->toTiles(firstGids_, read.tiles))
        return fail(cells_->error());
    doc = std::move(read);
    return true;
}

} // namespace tmx

using namespace tmx;

bool ReadTmx(const QByteArray& tmx, const QString& fallbackName,
             const std::optional<QString>& layerName, MapDocument& doc, QString* error) {
    if (tmx.size() > kTmxMaxBytes) {
        return Fail(error, kTmxTooLarge.arg(kTmxMaxBytes / (1024 * 1024)));
    }
    QString text;
    bool utf8 = false;
    // The order matters: the check needs the decoded text, and the reader is not built until the
    // check has passed.
    if (!DecodeXml(tmx, text, utf8, error) || !CheckMarkup(text, error))
        return false;
    TmxReader reader = utf8 ? TmxReader(tmx, layerName) : TmxReader(text, layerName);
    return reader.read(fallbackName, doc, error);
}

QString TmxFallbackName(const QString& tmxPath) {
    // Drops the folder and the last suffix only: "town.v2.tmx" gives "town.v2".
    return FileNameBytesAsLatin1(QFileInfo(tmxPath).completeBaseName());
}
