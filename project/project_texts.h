#pragma once

#include <QString>

// The project data's own reasons for a failure, where the system gives none. The failures of
// data.ini and settings.inc are never shown by the editor; brindle-cli prints them.
inline const QString kDatabaseReadOnlyReason =
    QStringLiteral("Opened for reading only: its changes are not written");
inline const QString kNoProjectGroupReason = QStringLiteral("Has no group \"Project\"");

// A data.ini larger than IniOpen reads (%1 MiB).
inline const QString kDatabaseTooLargeReason =
    QStringLiteral("Larger than %1 MiB, far more than a project's settings and attacks take");

// Why Project parameters refuse a chosen start map: data.ini can't store its file name.
inline const QString kStartMapLineBreakReason =
    QStringLiteral("The map's file name holds a line break, which data.ini can't store: each of "
                   "its settings is one line. Rename the file and choose it again.");
// The character and its code, U+0141.
inline const QString kStartMapBeyondLatin1Reason =
    QStringLiteral("The map's file name holds the character \"%1\" (U+%2), which data.ini can't "
                   "store: its texts are 8-bit (Latin-1). Rename the file and choose it again.");

// Why settings.inc in another syntax than the editor's is not written: the start map, as
// data.ini names it, and why its name makes no label.
inline const QString kStartMapNoLabelReason = QStringLiteral("The start map \"%1\": %2");
