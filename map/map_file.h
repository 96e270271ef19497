#pragma once

#include "map/map_document.h"
#include "view/editor.h"

#include <QIODevice>
#include <QString>

// The .map file: the name line (CR LF), then width, height and the cells row by row, each a
// little-endian signed 32-bit integer.

// Writes the bytes of a .map file for the document. Returns false on a write error.
bool WriteMapFile(QIODevice& device, const MapDocument& doc);

// Reads a .map file into `doc` (name, size and three grids; filePath is left alone).
// Returns false, with `doc` untouched, for a file whose grids would be absurd (see the bound
// in map_file.cpp).
bool ReadMapFile(QIODevice& device, MapDocument& doc);

// Reads the map at `path` into the editor: on success the document holds it, filePath is the
// path and the map is Saved; on failure "Can't load map." is shown and nothing changes.
void LoadMap(Editor& editor, const QString& path);

// Writes the map to `path` as given, never destroying a previous file on failure. On success
// filePath is the path and the map is Saved; on failure "Can't save map !" is shown and
// nothing changes.
void SaveMap(Editor& editor, const QString& path);

// For a path the user chose: nothing when empty, otherwise the ".map" extension rule, the
// replace question, then SaveMap.
void SaveMapAs(Editor& editor, const QString& path);

// The save dialog for maps; an empty text when cancelled.
QString ChooseMapSavePath(Editor& editor);
