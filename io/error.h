#pragma once

#include <QString>

// File and format functions report a failure as false plus, when the caller passes a
// QString*, the reason in the system's words ("No such file or directory"), as Qt's own I/O
// does with errorString(). They never show anything: the caller turns a failure into its
// own message.

// The reasons the file functions give in their own words, where the system gives none.
inline const QString kNoFileNameReason = QStringLiteral("No file name");
inline const QString kIsAFolderReason = QStringLiteral("Is a folder");
inline const QString kNotARegularFileReason = QStringLiteral("Not a regular file");
inline const QString kPermissionDeniedReason = QStringLiteral("Permission denied");
inline const QString kWriteFailedReason = QStringLiteral("Write failed");

// Sets *error to `reason` when `error` is given and returns false, for `return Fail(...)`.
inline bool Fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}
