/*
 * Holds the message templates that the project maker and the tileset conversion pass to Fail. The
 * numbered places are filled by chained arg() calls, lowest number first, so the order of the
 * arguments at each call must match the wording here. In MakeProject "Nothing was written" holds
 * because the image is checked before the first folder is made.
 */
#pragma once

#include <QString>

// The reasons of the project maker and the tileset conversion, after the file they concern.

inline const QString kImageUnreadableReason = QStringLiteral("Not an image that can be read: %1");
inline const QString kImageNotTilesReason =
    QStringLiteral("The image is %1 x %2 pixels; its width and height must be multiples of 8, "
                   "the size of a tile. Nothing was written.");
inline const QString kImageTooManyTilesReason =
    QStringLiteral("The image holds %1 tiles; a tileset holds at most %2. Nothing was written.");
// Also used when the column's image can't be allocated, with the grid's own size.
inline const QString kImageTooLargeReason =
    QStringLiteral("The image is %1 x %2 pixels; a tileset holds at most %3 pixels (%4 tiles). "
                   "Nothing was written.");
inline const QString kImageNoTilesReason =
    QStringLiteral("Every tile of the image is fully transparent. Nothing was written.");
inline const QString kTilesetNoTilesReason =
    QStringLiteral("The tileset holds no whole 8 x 8 tile.");
inline const QString kGridTooLargeReason = QStringLiteral("Not enough memory for the grid.");
inline const QString kColumnsReason = QStringLiteral("--columns wants a number from 1 to %1");
inline const QString kSampleTilesetMissingReason =
    QStringLiteral("The sample's tileset is not built into this program.");

// Making a project: what is already there.
inline const QString kProjectHasTilesetReason =
    QStringLiteral("The folder already holds %1; nothing was changed.");
inline const QString kProjectHasDatabaseReason =
    QStringLiteral("The folder already holds data.ini; nothing was changed.");
// %1 is the full path that MakeFolder found taken by something else.
inline const QString kProjectPartNotAFolderReason =
    QStringLiteral("\"%1\" is there and is not a folder.");
