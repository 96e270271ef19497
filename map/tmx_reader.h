#pragma once

#include "map/map_document.h"
#include "map/map_texts.h"
#include "map/tmx_cells.h"

#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <cstdint>
#include <optional>
#include <vector>

// The reader behind ReadTmx (map/tmx_format.h), over markup that CheckMarkup has bounded:
// tmx_reader.cpp reads the map, its properties and tilesets and builds the map;
// tmx_layer_reader.cpp reads the chosen tile layer and its data.

namespace tmx {

// The decimal digits of an unsigned 32-bit number, nothing else.
std::optional<uint32_t> ParseUInt(QStringView text);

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
    // The encoding and compression of a <data>: one that Brindle reads.
    bool checkDataFormat(const QString& encoding, const QString& compression);
    // A <tile> of the data, which `textData` (CSV or base64) may not hold.
    bool readTile(bool textData);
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
    std::optional<TmxCells> cells_; // the chosen layer's, once its size matched the map's
};

} // namespace tmx
