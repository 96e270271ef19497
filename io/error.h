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

// Why a map's name makes no label in an assembler syntax (io/asm_syntax.h): the name as
// Latin-1, the syntax, then what is wrong.
inline const QString kLabelCharacterReason =
    QStringLiteral("The map's name \"%1\" makes no %2 label: it holds %3, and a label takes only "
                   "the letters a to z (capitals are lower-cased), the digits and \"_\" (for a "
                   "space)");
inline const QString kLabelTooLongReason =
    QStringLiteral("The map's name \"%1\" makes no %2 label: \"map_\" and the name are %3 "
                   "characters, more than the %4 that %5 keeps apart");
