#pragma once

#include "io/asm_syntax.h"
#include "map/map_document.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The packed export: the map's binary form packed with ZX0, for a game that keeps its maps
// packed and unpacks them with z80/unzx0.asm.

// The bytes of the packed export: the stream itself (a binary file, for INCBIN), or, given a
// syntax, the stream's bytes as data lines of that syntax under the label the map's export
// defines. `delta` gets the stream's margin for unpacking in place. A map without a binary
// form, or whose name makes no label of the syntax, has none: returns false with the reason
// in `error`.
bool PackedExportBytes(const MapDocument& doc, std::optional<AsmSyntax> syntax, QByteArray* out,
                       int* delta, QString* error = nullptr);
