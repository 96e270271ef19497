#pragma once

#include "map/map_diff.h"
#include "view/tileset.h"

#include <QImage>
#include <QString>

// The picture of what changed from map `before` to map `after`, written as PNG the way the
// screenshot is (8 pixels per cell, the same encoder and the same safe write). It covers
// both maps: max(widths) x max(heights) cells.
// - `after`'s cells are drawn with the tileset as its screenshot draws them.
// - The cells that `diff` lists as changed are outlined in kDiffMarkColour: the outline runs
//   on the outermost pixels of each group of changed cells that touch side by side.
// - The cells that `before` has and `after` doesn't (a smaller size) are hatched: black with
//   diagonal lines of kDiffMarkColour on every pixel whose picture coordinates add up to a
//   multiple of 4.
// - Cells that neither map has are black.
// Fails like WriteMapScreenshot, with the reason in `error`.
inline constexpr QRgb kDiffMarkColour = 0xffff00ff;
bool WriteMapDiffPicture(const QString& path, const MapDocument& before, const MapDocument& after,
                         const MapDiff& diff, const Tileset& tileset, QString* error = nullptr);
