#pragma once

#include "map/map_document.h"

#include <QByteArray>

// The map as lines of text, for reading and for git's line diff (brindle-cli cells):
//
//   name "Village"
//   size 24 x 16
//   row 0: 00 01 1F 100 -01 ...
//   row 1: ...
//
// The name is quoted: the bytes 0x20 to 0x7E stand for themselves, but for '"' and '\', which
// are written \" and \\; every other byte is \x and two upper-case hex digits. A cell is its
// tile in upper-case hexadecimal, at least two digits, a negative one with a leading '-'
// ("-01" for -1, "-80000000" for the lowest), separated by one space. Each row of the map is
// one line, so a diff of two such texts shows the rows that changed. Lines end with LF.

// A tile as one cell of the text: "00", "1F", "100", "-01".
QByteArray CellText(int32_t tile);
// The quoted name: "Village", "Caf\xE9".
QByteArray QuotedName(const QByteArray& name);
// The whole text of the map.
QByteArray MapCellsText(const MapDocument& doc);
