#pragma once

#include "shell/prompter.h"
#include "view/editor.h"

#include <QString>

// The editor's file commands as the user meets them: the map and export dialogs, the replace
// question and the failure boxes, over the file functions of map/ and view/, which only
// report.

// Asks "File already exists. Replace it ?" when the path names a non-empty file.
// Returns whether to go on writing.
bool ConfirmReplace(Prompter& prompter, const QString& path);

// Reads the map at `path` into the editor: on success the document holds it, filePath is the
// path and the map is Saved; on failure "Can't load map." is shown and nothing changes.
void LoadMap(Editor& editor, Prompter& prompter, const QString& path);

// Writes the map to `path` as given, never destroying a previous file on failure. On success
// filePath is the path and the map is Saved; on failure "Can't save map !" is shown and
// nothing changes.
void SaveMap(Editor& editor, Prompter& prompter, const QString& path);

// For a path the user chose: nothing when empty, otherwise the ".map" extension rule, the
// replace question, then SaveMap.
void SaveMapAs(Editor& editor, Prompter& prompter, const QString& path);

// The save dialog for maps; an empty text when cancelled.
QString ChooseMapSavePath(Prompter& prompter);

// Writes the export to `path` as given; "Can't export map." on failure. Changes nothing in
// the editor.
void ExportMap(const Editor& editor, Prompter& prompter, const QString& path);

// For a path the user chose: nothing when empty, otherwise the ".z80" extension rule, the
// replace question, then ExportMap.
void ExportMapAs(const Editor& editor, Prompter& prompter, const QString& path);

// The Export command: map/<name>.z80 without a question. A name that is not a plain file
// name writes nothing and shows the failure.
void ExportToMapFolder(const Editor& editor, Prompter& prompter);

// The Screenshot command: asks for a file name, appends ".png" unless the name contains it,
// asks before replacing a non-empty file, writes LayerImage (the map at 8 pixels per cell)
// as PNG and then plays the editor's sound. A cancelled dialog, a No or a failed write ends
// it silently; the old file is replaced only by a completely written new one.
void SaveScreenshot(const Editor& editor, Prompter& prompter);
