#pragma once

#include "io/asm_syntax.h"
#include "project/project_database.h"

#include <QByteArray>
#include <QString>

// settings.inc: the new-game settings as assembler #define lines for the game's sources.

// settings.inc in `folder` (the working directory when empty).
QString SettingsIncludePath(const QString& folder = QString());

// Where a path stored in data.ini ("map\town.map") names a file: a backslash separates
// folders like a slash, and the path is relative to `folder`. Empty for a path that cannot
// name a file (empty, or holding a NUL byte) and for one that leaves the project folder (an
// absolute path, a drive letter, a ".." component): such a start map is one that can't be
// opened.
QString ResolveProjectPath(const QByteArray& stored, const QString& folder = QString());

// How the editor's settings.inc names the start map: "map_" and the map's name as it stands,
// where its export lower-cases it and turns spaces into "_".
QByteArray DotSettingsMapLabel(const QByteArray& name);

// The bytes of settings.inc: four lines with the positions in pixels, the start map's
// name line when that map can be read, and the direction line without a line end.
QByteArray SettingsIncludeText(const ProjectSettings& settings, const QString& folder = QString());

// Replaces settings.inc atomically with SettingsIncludeText. Returns whether it was written,
// with the system's reason in `error` on failure when given.
bool WriteSettingsInclude(const ProjectSettings& settings, const QString& folder = QString(),
                          QString* error = nullptr);

// settings.inc in an assembler syntax. In dot, SettingsIncludeText. In db
// ("name:<TAB>equ<TAB>value"), sdas ("name = value") and c (a header of #define lines in
// include guards, with the start map's declaration), every line ends with LF, the direction
// line too, and the start map is named by the label its export defines (AsmMapLabel): a start
// map whose name makes none gives false with the reason in `error`.
bool SettingsIncludeTextIn(AsmSyntax syntax, const ProjectSettings& settings, const QString& folder,
                           QByteArray* out, QString* error);

// Replaces settings.inc atomically with SettingsIncludeTextIn.
bool WriteSettingsIncludeIn(AsmSyntax syntax, const ProjectSettings& settings,
                            const QString& folder = QString(), QString* error = nullptr);
