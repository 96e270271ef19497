#pragma once

#include <QString>

// The texts and fixed files of the view: the tileset, the screenshot dialog and its sound.

// The tileset, relative to the working directory, and the box shown when it cannot be read.
inline const QString kTilesetPath = QStringLiteral("tiles/tiles.bmp");
inline const QString kTilesetFailedTitle = QStringLiteral("LoadImage() error");
// "Can't locate" followed by the path in double quotation marks.
inline QString TilesetFailedText(const QString& path) {
    return QStringLiteral("Can't locate \"%1\"").arg(path);
}

// The Screenshot command's file dialog, its extension and the sound played after it.
inline const QString kScreenshotTitle = QStringLiteral("Save as...");
inline const QString kScreenshotFilterLabel = QStringLiteral("Image (*.png)");
inline const QString kScreenshotFilterPattern = QStringLiteral("*.png");
inline const QString kScreenshotExtension = QStringLiteral(".png");
inline const QString kScreenshotSound = QStringLiteral("ding.wav");
