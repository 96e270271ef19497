#pragma once

#include "map/grid.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The cells of a TMX map's chosen tile layer as its <data> gives them, row by row: CSV text,
// base64 (raw, zlib or gzip) or <tile> elements, never more than the map's width × height.
// Each call returns false at the first refusal, whose reason error() keeps (map/ only; the
// reader in tmx_reader.cpp hands the data on).
class TmxCells {
  public:
    // `label` names the layer in the reasons ("\"Ground\"").
    TmxCells(int32_t width, int32_t height, const QString& label);

    // One cell: a <tile>'s gid.
    bool add(uint32_t gid);
    // A piece of CSV text: numbers separated by commas, white space around them; then the
    // end of the text.
    bool addCsv(QStringView text);
    bool finishCsv();
    // A piece of base64 text, white space left out; then the whole decoded (and inflated
    // with `compression`, "zlib", "gzip" or none).
    bool addBase64(QStringView text);
    bool decodeBase64(const QString& compression);
    // Whether the layer holds exactly a cell for every cell of the map.
    bool complete();
    // The cells as tiles of the one tileset they use (`firstGids`: every tileset's first gid):
    // gid 0 is tile 0; a flipped cell, a gid of no tileset or cells of two tilesets are refused.
    bool toTiles(std::vector<uint32_t> firstGids, Grid& tiles);

    const std::vector<uint32_t>& gids() const { return gids_; }
    const QString& error() const { return error_; }

  private:
    bool fail(const QString& reason) {
        if (error_.isEmpty())
            error_ = reason;
        return false;
    }

    int32_t width_, height_;
    int64_t cells_;
    QString label_;
    QString error_;
    std::vector<uint32_t> gids_;
    QByteArray base64_;
    // CSV parsing state, carried across text tokens.
    uint64_t csvValue_ = 0;
    bool csvDigits_ = false; // digits seen in the current field
    bool csvSpaced_ = false; // white space after those digits
    bool csvComma_ = false;  // a comma seen at all
};
