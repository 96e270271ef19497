#pragma once

#include "shell/prompter.h"
#include "view/editor.h"

#include <QString>
#include <functional>

// The editor's file commands as the user meets them: the map and export dialogs, the replace
// question and the failure boxes, over the file functions of map/ and view/, which only
// report.

// Asks "File already exists. Replace it ?" when the path names a non-empty file.
// Returns whether to go on writing.
bool ConfirmReplace(Prompter& prompter, const QString& path);

// What the save-as commands do with the path the user chose in their save dialog: nothing
// when it is empty (the dialog was cancelled); otherwise `extension` is appended unless the
// path contains it, a non-empty file under that name is replaced only after Yes to the
// replace question, and `write` writes the final path. Returns whether `write` ran and
// succeeded.
bool WriteToChosenPath(Prompter& prompter, const QString& chosen, const QString& extension,
                       const std::function<bool(const QString& path)>& write);

// The size check of a map about to be opened: a name that is missing, not a file or empty
// gets the notice "Impossible d'ouvrir le fichier.". Returns whether the map may be read.
bool CheckMapToOpen(Prompter& prompter, const QString& path);

// The Open command's file: the open dialog for maps, then the size check. A chosen name that
// is missing, not a file or empty gets the notice "Impossible d'ouvrir le fichier." and
// nothing else. Returns the map to open, or an empty text.
QString ChooseMapToOpen(Prompter& prompter);

// Reads the map at `path` into the editor: on success the document holds it, filePath is the
// path and the map is Saved; on failure "Can't load map." is shown and nothing changes.
void LoadMap(Editor& editor, Prompter& prompter, const QString& path);

// Writes the map to `path` as given, never destroying a previous file on failure. On success
// filePath is the path and the map is Saved; on failure "Can't save map !" is shown and
// nothing changes. Returns whether it was written.
bool SaveMap(Editor& editor, Prompter& prompter, const QString& path);

// For a path the user chose: WriteToChosenPath with ".map" and SaveMap.
void SaveMapAs(Editor& editor, Prompter& prompter, const QString& path);

// The save dialog for maps; an empty text when cancelled.
QString ChooseMapSavePath(Prompter& prompter);

// The Save as command: the save dialog for maps, then SaveMapAs.
void SaveAs(Editor& editor, Prompter& prompter);

// The Save command: the map's own file, or Save as for a map that has none.
void SaveCurrentMap(Editor& editor, Prompter& prompter);

// Writes the export to `path` as given; "Can't export map." on failure. Changes nothing in
// the editor. Returns whether it was written.
bool ExportMap(const Editor& editor, Prompter& prompter, const QString& path);

// For a path the user chose: WriteToChosenPath with ".z80" and ExportMap.
void ExportMapAs(const Editor& editor, Prompter& prompter, const QString& path);

// The Export as command: the save dialog for exports, then ExportMapAs.
void ExportAs(const Editor& editor, Prompter& prompter);

// The Export command: map/<name>.z80 without a question. A name that is not a plain file
// name writes nothing and shows the failure.
void ExportToMapFolder(const Editor& editor, Prompter& prompter);

// The Screenshot command: asks for a file name, then WriteToChosenPath with ".png" writes
// LayerImage (the map at 8 pixels per cell) as PNG, after which the editor's sound plays. A
// cancelled dialog, a No or a failed write ends it silently; the old file is replaced only by
// a completely written new one.
void SaveScreenshot(const Editor& editor, Prompter& prompter);
