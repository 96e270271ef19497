#pragma once

#include "map/map_document.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

// The z80 assembler export: a label line, a size line and one .db line per row of cells.

// Two upper-case hexadecimal digits: 0 to 255 give their byte, larger values the first two
// digits of their hexadecimal form (300 gives "12"), negative values "FF".
QByteArray HH(int32_t v);

// The label name: the map's name lower-cased by Latin-1 rules, spaces turned into "_".
QByteArray ExportLabel(const QByteArray& name);

// Writes the .z80 text for the document. Returns false on a write error.
bool WriteExportFile(QIODevice& device, const MapDocument& doc);

// The map's binary form, for a game's INCBIN and for packing: the width and the height as one
// byte each, then every cell as one byte, row by row from the top-left: the bytes of the .db
// lines. A map with a side outside 1 to 255 or a cell outside 0 to 255 has none: returns false
// with the reason (the first such cell and its tile) in `error`.
bool MapBinaryForm(const MapDocument& doc, QByteArray* out, QString* error = nullptr);

// Writes the export of the document to `path` as given, never destroying a previous file on
// failure. On failure returns false with the reason in `error`.
bool ExportMapFile(const QString& path, const MapDocument& doc, QString* error = nullptr);

// Where the Export command writes a map: `folder`/<name>.z80. An empty text for a name that
// is not a plain file name (it holds a slash, a backslash or a 0x00 byte), which must not be
// exported there.
QString ExportPathInFolder(const QByteArray& name, const QString& folder);
