#pragma once

#include <QString>
#include <QStringList>

// brindle-cli check: what in a project would break the game's build, read without changing
// anything. Every map given loads whole, every cell's tile is in the tileset, data.ini names
// a start map that loads, and every attack record its count announces is there.

// The maps checked when none are named: every map/*.map of the working directory, by name.
QStringList ProjectMaps();

// The problems, one line each ("FILE: what", without a line end), in the order of the
// tileset, the maps as given, then data.ini; empty for a sound project. A file shows at most
// kCheckLinesPerFile problems of one kind and then their count.
QStringList CheckProject(const QStringList& maps, const QString& tilesetPath);

inline constexpr int kCheckLinesPerFile = 3;
