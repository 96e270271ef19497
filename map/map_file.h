#pragma once

#include "map/map_document.h"

#include <QIODevice>
#include <QString>

// The .map file: the name line (CR LF), then width, height and the cells row by row, each a
// little-endian signed 32-bit integer.

// Writes the bytes of a .map file for the document. Returns false on a write error.
bool WriteMapFile(QIODevice& device, const MapDocument& doc);

// Reads a .map file into `doc` (name, size and three grids; filePath is left alone).
// Returns false, with `doc` untouched and the reason in `error`, for a device that fails or a
// file whose grids would be absurd (see the bound in map_file.cpp).
bool ReadMapFile(QIODevice& device, MapDocument& doc, QString* error = nullptr);

// Reads the .map file at `path` into `doc`, whose filePath becomes the path. On failure
// returns false with `doc` untouched and the reason in `error`.
bool LoadMapFile(const QString& path, MapDocument& doc, QString* error = nullptr);

// Writes the document to `path` as given, never destroying a previous file on failure.
// Changes nothing in the document (the caller records the new filePath).
bool SaveMapFile(const QString& path, const MapDocument& doc, QString* error = nullptr);
