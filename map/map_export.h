#pragma once

#include "io/asm_syntax.h"
#include "map/map_document.h"
#include "map/map_texts.h"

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

// The map's binary form, for INCBIN: its width and height (a byte each), then the cells row by
// row, a byte each: exactly the bytes that the .db lines hold (a negative tile as 0xFF). False,
// with the reason in `error`, for a side above 255 or a cell whose tile is above 255 (the
// first, row by row, is named).
bool MapBinaryForm(const MapDocument& doc, QByteArray* out, QString* error = nullptr);

// The map as data lines of `syntax`: its label, then the size on a line and one line a row,
// the bytes of the binary form. False, with the reason in `error`, for a map that has no
// binary form or whose name makes no label in the syntax. In dot, the bytes WriteExportFile
// writes for such a map.
bool MapExportText(AsmSyntax syntax, const MapDocument& doc, QByteArray* out, QString* error);

// Writes the .z80 text for the document. Returns false on a write error.
bool WriteExportFile(QIODevice& device, const MapDocument& doc);

// Writes the export of the document to `path` as given, never destroying a previous file on
// failure. On failure returns false with the reason in `error`.
bool ExportMapFile(const QString& path, const MapDocument& doc, QString* error = nullptr);

// Where the Export command writes a map: `folder`/<name>.z80 (or another extension). An empty
// text for a name that is not a plain file name (it holds a slash, a backslash or a 0x00
// byte), which must not be exported there.
QString ExportPathInFolder(const QByteArray& name, const QString& folder,
                           const QString& extension = kExportExtension);
