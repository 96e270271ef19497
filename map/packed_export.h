#pragma once

#include "map/map_document.h"

#include <QString>

// The packed export: the map's binary form packed with ZX0, for a game that keeps its maps
// packed and unpacks them with z80/unzx0.asm.

// Writes the packed binary form of the document to `path` as given, never destroying a
// previous file on failure, and gives the stream's delta (the margin for unpacking in place)
// in `delta`. A map without a binary form writes nothing. On failure returns false with the
// reason in `error`.
bool ExportPackedMapFile(const QString& path, const MapDocument& doc, int* delta = nullptr,
                         QString* error = nullptr);
