#pragma once

#include <QString>

// The project data's own reasons for a failure, where the system gives none. The failures of
// data.ini and settings.inc are never shown by the editor; brindle-cli prints them.
inline const QString kDatabaseReadOnlyReason =
    QStringLiteral("Opened for reading only: its changes are not written");
inline const QString kNoProjectGroupReason = QStringLiteral("Has no group \"Project\"");
