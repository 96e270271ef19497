#pragma once

#include "map/map_document.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

// Tiled's TMX maps. A Brindle map becomes an orthogonal map of 8 x 8 tiles with one tile
// layer (CSV data) and one embedded tileset whose image is the tileset bitmap, one column
// wide; the map's name goes into the map property "name". A cell holding tile t is gid t + 1.

// What the TMX needs to know of the tileset bitmap.
struct TmxTileset {
    int32_t tileCount = 0; // tiles in the bitmap: its height / 8
    QString imageSource;   // the bitmap's path relative to the TMX file's folder ('/'), never empty
    QSize imageSize;       // the bitmap's size in pixels
};

// The largest TMX file read: a 255 x 255 map takes a few megabytes even in XML tiles.
constexpr qsizetype kTmxMaxBytes = 32 * 1024 * 1024;

// The TMX bytes of the map, or false with the reason in `error` (and `tmx` untouched): a map
// outside 1 to 255 columns or rows, a name with a control byte other than tab, a tileset
// bitmap not 8 pixels wide or whose path is not UTF-8, or cells whose tile the tileset doesn't
// have (the first one and their count are named).
bool WriteTmx(const MapDocument& doc, const TmxTileset& tileset, QByteArray& tmx,
              QString* error = nullptr);

// Reads a TMX map: the tile layer named `layerName`, or the first tile layer, with the name
// from the map property "name", else `fallbackName` (the file's name without its extension);
// a name that is empty, outside Latin-1 or holds a control byte other than tab is refused.
// On success `doc` holds the map (empty file path, zero scratch grids); on failure `error`
// says why and `doc` is untouched. Any bytes are safe to pass: input longer than kTmxMaxBytes
// is refused at once, and the markup is bounded before it is parsed (at most 64 attributes an
// element, a million elements and attributes in all), so that any input is read or refused
// in well under a second.
bool ReadTmx(const QByteArray& tmx, const QString& fallbackName,
             const std::optional<QString>& layerName, MapDocument& doc, QString* error = nullptr);

// The path of `imagePath` relative to the folder of `tmxPath`, with '/' separators, as an
// image source in that TMX file; empty when `imagePath` holds bytes that are not UTF-8
// (io/file_name.h), which the TMX file can't name.
QString TmxImageSource(const QString& tmxPath, const QString& imagePath);

// The file's name without its last extension: "maps/town.v2.tmx" gives "town.v2". A byte of
// the name that is not UTF-8 is its Latin-1 character, as in an 8-bit map name.
QString TmxFallbackName(const QString& tmxPath);
