#pragma once

#include <QString>
#include <cstdint>

// The texts and fixed files of the view: the tileset, the screenshot dialog and its sound.

// The tileset, relative to the working directory, and the box shown when it cannot be read.
inline const QString kTilesetPath = QStringLiteral("tiles/tiles.bmp");
inline const QString kTilesetFailedTitle = QStringLiteral("LoadImage() error");
inline const QString kTilesetFailedText = QStringLiteral("Can't locate");
// "Can't locate" followed by the path in double quotation marks.
inline QString TilesetFailedText(const QString& path) {
    return QStringLiteral("%1 \"%2\"").arg(kTilesetFailedText, path);
}

// Why a tileset bitmap was not loaded, where the system gives no reason.
inline const QString kNotABitmapReason =
    QStringLiteral("Not a bitmap, or larger than a tileset may be");
inline const QString kPixelsStartTooFarReason =
    QStringLiteral("Not a bitmap: its pixels start too far in");
inline const QString kBitmapShorterThanPixelsReason =
    QStringLiteral("Not a bitmap: the file is shorter than its pixels");
inline const QString kBitmapUndecodableReason = QStringLiteral("The bitmap cannot be decoded");
inline const QString kBitmapCutShortReason = QStringLiteral("The bitmap is cut short");

// Why a screenshot was not written, where the system gives no reason.
inline const QString kNoPixelsReason = QStringLiteral("The map has no pixels");
inline const QString kNoPixelsOrTooLargeReason =
    QStringLiteral("The map has no pixels or is too large for an image");
inline const QString kOutOfMemoryReason = QStringLiteral("Out of memory");
// More than libpng takes: %1 cells, "across" or "down" (%2), at most %3 cells of %4 pixels.
inline const QString kTooLargeForAPngReason = QStringLiteral(
    "The map is %1 cells %2; a PNG screenshot holds at most %3 cells (%4 pixels) %2.");

// The Screenshot command's file dialog, its extension and the sound played after it.
// Status field 0 while a tile is shown: "Tile #" and its number.
inline QString TileStatusText(int32_t tile) {
    return QStringLiteral("Tile #%1").arg(tile);
}

inline const QString kScreenshotTitle = QStringLiteral("Save as...");
inline const QString kScreenshotFilterLabel = QStringLiteral("Image (*.png)");
inline const QString kScreenshotFilterPattern = QStringLiteral("*.png");
inline const QString kScreenshotExtension = QStringLiteral(".png");
inline const QString kScreenshotSound = QStringLiteral("ding.wav");

// What assistive technology is told of the canvases: the map view with the map's name (%1)
// and the cell under the pointer as its value, the tile picker with the tile in its box.
inline const QString kMapViewAccessibleName = QStringLiteral("Map view: %1");
inline const QString kPickerAccessibleName = QStringLiteral("Tile picker");
inline const QString kPickerAccessibleValue = QStringLiteral("Tile #%1");
