/*
 * Reads the chosen tile layer from the XML stream and feeds its cells to a TmxCells. readLayer()
 * picks the layer and checks its size, readData() sorts out the form of the data, and readTile()
 * takes the elements inside it. The loops remember depth_ on entry and stop at the end tag that
 * brings it lower, so each child element has to be consumed whole.
 */
#include "map/tmx_reader.h"

#include "map/map_texts.h"
#include "map/tmx_markup.h"

#include "io/error.h"

namespace tmx {

bool TmxReader::readLayer() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QString name = a.value(QLatin1String("name")).toString();
    // Without a wanted name the first layer is taken; later layers are skipped, even one of the
    // same name.
    if (layerFound_ || (layerName_ && name != *layerName_))
        return skipElement();
    layerFound_ = true;
    chosenName_ = name;
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    // A missing or unreadable size is an empty optional, which equals no number, so it is refused
    // here too.
    if (width != uint32_t(width_) || height != uint32_t(height_))
        return fail(kTmxLayerSizeMismatch.arg(layerLabel())
                        .arg(a.value(QLatin1String("width")))
                        .arg(a.value(QLatin1String("height")))
                        .arg(width_)
                        .arg(height_));
    cells_.emplace(width_, height_, layerLabel());
    const int depth = depth_;
    bool data = false;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth) {
            if (!data)
                return fail(kTmxLayerNoData.arg(layerLabel()));
            // Only a layer whose single <data> was read in full gets here.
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
    // next() stopped before the layer's end tag.
    return false;
}

bool TmxReader::checkDataFormat(const QString& encoding, const QString& compression) {
    const bool base64 = encoding == QLatin1String("base64");
    // An empty encoding, which a missing attribute also gives, means <tile> elements.
    if (encoding != QLatin1String("csv") && !base64 && !encoding.isEmpty())
        return fail(kTmxUnknownEncoding.arg(layerLabel(), encoding));
    if (compression == QLatin1String("zstd"))
        return fail(kTmxZstd.arg(layerLabel()));
    // Compression goes only with base64: CSV marked "zlib" is refused.
    if (!compression.isEmpty() &&
        (!base64 || (compression != QLatin1String("zlib") && compression != QLatin1String("gzip"))))
        return fail(kTmxUnknownCompression.arg(layerLabel(), compression));
    return true;
}

bool TmxReader::readData() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QString encoding = a.value(QLatin1String("encoding")).toString();
    const QString compression = a.value(QLatin1String("compression")).toString();
    if (!checkDataFormat(encoding, compression))
        return false;
    const bool csv = encoding == QLatin1String("csv");
    const bool base64 = encoding == QLatin1String("base64");
    TmxCells& cells = *cells_;
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            break;
        if (xml_.isCharacters()) {
            // The text may come in several pieces, each added as it arrives. With <tile> elements
            // this condition is false, and the next check allows only white space between them.
            if (csv ? !cells.addCsv(xml_.text()) : base64 && !cells.addBase64(xml_.text()))
                return fail(cells.error());
            if (!csv && !base64 && !xml_.isWhitespace())
                return fail(kTmxTextAmongTiles.arg(layerLabel()));
        } else if (xml_.isStartElement() && !readTile(csv || base64)) {
            return false;
        }
    }
    // The loop also ends when next() fails; the reason already set must stand, rather than a
    // complaint about cells that are merely incomplete.
    if (!error_.isEmpty())
        return false;
    // <tile> elements need no finishing step; all three forms then have their cells counted.
    const bool read = csv ? cells.finishCsv() : !base64 || cells.decodeBase64(compression);
    return (read && cells.complete()) || fail(cells.error());
}

bool TmxReader::readTile(bool textData) {
    // Tested first, so that chunks get their own reason in every encoding.
    if (xml_.name() == QLatin1String("chunk"))
        return fail(kTmxChunks.arg(layerLabel()));
    if (textData || xml_.name() != QLatin1String("tile"))
        return fail(kTmxUnexpectedElement.arg(layerLabel()).arg(xml_.name()));
    const QXmlStreamAttributes tile = xml_.attributes();
    // A <tile> without a gid still takes up a cell, as an empty one; dropping it would shift all
    // later cells.
    uint32_t gid = 0;
    if (tile.hasAttribute(QLatin1String("gid"))) {
        const std::optional<uint32_t> parsed = ParseUInt(tile.value(QLatin1String("gid")));
        if (!parsed)
            return fail(
                kTmxTileGidNotNumber.arg(layerLabel()).arg(tile.value(QLatin1String("gid"))));
        gid = *parsed;
    }
    if (!cells_->add(gid))
        return fail(cells_->error());
    // Moves past the tile's end tag, so the loop in readData() sees its own depth again.
    return skipElement();
}
} // namespace tmx
