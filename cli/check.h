#pragma once

#include "io/asm_syntax.h"

#include <QString>
#include <QStringList>

// brindle-cli check: what in a project would break the game's build, read without changing
// anything. Every map given loads whole, every cell's tile is in the tileset and is a byte,
// every name makes a label of the syntax and no two maps make the same one, data.ini names a
// start map that loads, and every attack record its count announces is there.

// The maps checked when none are named: every map/*.map of the working directory, by name.
QStringList ProjectMaps();

// The problems, one line each ("FILE: what", without a line end), in the order of the
// tileset, the maps as given, then data.ini; empty for a sound project. A file shows at most
// kCheckLinesPerFile problems of one kind and then their count. The warnings do not make a
// project unsound: with `syntaxGiven` in dot, that settings.inc names the start map otherwise
// than its export's label.
struct CheckReport {
    QStringList problems;
    QStringList warnings;
};
CheckReport CheckProject(const QStringList& maps, const QString& tilesetPath,
                         AsmSyntax syntax = AsmSyntax::Dot, bool syntaxGiven = false);

inline constexpr int kCheckLinesPerFile = 3;
