#pragma once

#include <QString>

// Making a project folder: tiles/tiles.bmp, map/ and data.ini, as the editor finds them in the
// folder it is started in. The launcher's "Make a project here" and brindle-cli new-project
// both make it here.

// Whether `folder` holds tiles/tiles.bmp (a file of any kind, or a broken link), or data.ini.
bool FolderHasTileset(const QString& folder);
bool FolderHasDatabase(const QString& folder);

// Makes `folder` (and its parents) when missing, then map/ and tiles/ in it, data.ini with the
// database's default lines when there is none (an existing one is kept as it is), and last
// tiles/tiles.bmp: the grid image at `tilesetImage` cut into its tiles, or the sample
// project's tileset when `tilesetImage` is empty. The image is read and checked before
// anything is made, and nothing that exists is written over: a folder that already holds
// tiles/tiles.bmp is refused. Returns false, with the reason in `error`, on any failure.
bool MakeProject(const QString& folder, const QString& tilesetImage, QString* error = nullptr);
