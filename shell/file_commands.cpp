/*
 * Carries out the editor's file commands: each takes a path from a dialog or from the document,
 * hands it to a reader or writer, and turns a failure into a message box. Save as, Export as and
 * Screenshot meet in WriteToChosenPath, which settles the final name and asks about replacing
 * before the write starts. Saving to the document's own file and the direct export skip that
 * question. Loading and saving mark the document Saved after success alone.
 */
#include "shell/file_commands.h"

#include "io/safe_file.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "shell/shell_texts.h"
#include "view/screenshot.h"
#include "view/sound.h"

namespace {

const FileFilter kMapFilter{kMapFilterLabel, kMapFilterPattern};
const FileFilter kExportFilter{kExportFilterLabel, kExportFilterPattern};
const FileFilter kScreenshotFilter{kScreenshotFilterLabel, kScreenshotFilterPattern};

} // namespace

bool ConfirmReplace(Prompter& prompter, const QString& path) {
    if (!FileExistsNonEmpty(path))
        return true;
    return prompter.message(kQuestionTitle, kReplaceQuestion, Buttons::YesNo) == Answer::Yes;
}

bool WriteToChosenPath(Prompter& prompter, const QString& chosen, const QString& extension,
                       const std::function<bool(const QString& path)>& write) {
    // A cancelled dialog has to end here: once extended, the empty name would become a file called
    // ".map".
    if (chosen.isEmpty())
        return false;
    // The name is extended before the question, so the question concerns the file really written:
    // choosing "cave" asks about "cave.map".
    const QString target = WithExtension(chosen, extension);
    if (!ConfirmReplace(prompter, target))
        return false;
    return write(target);
}

bool CheckMapToOpen(Prompter& prompter, const QString& path) {
    // The same test as the replace question's: a file of at least one byte.
    if (FileExistsNonEmpty(path))
        return true;
    Notify(prompter, kFileSizeTitle, kFileSizeText);
    return false;
}

QString ChooseMapToOpen(Prompter& prompter) {
    const QString path = prompter.openFile(kOpenMapTitle, kMapFolder, kMapFilter);
    if (path.isEmpty() || !CheckMapToOpen(prompter, path))
        return QString();
    return path;
}

void LoadMap(Editor& editor, Prompter& prompter, const QString& path) {
    if (!LoadMapFile(path, editor.doc)) {
        Notify(prompter, kMapLoadFailedTitle, kMapLoadFailedText);
        return;
    }
    editor.docState = DocumentState::Saved;
}

bool SaveMap(Editor& editor, Prompter& prompter, const QString& path) {
    if (!SaveMapFile(path, editor.doc)) {
        Notify(prompter, kMapSaveFailedTitle, kMapSaveFailedText);
        return false;
    }
    // Set after the write, so a failed save under a new name leaves Save on the earlier file.
    // SaveCurrentMap passes filePath itself, which makes this a self-assignment, as QString
    // permits.
    editor.doc.filePath = path;
    editor.docState = DocumentState::Saved;
    return true;
}

void SaveMapAs(Editor& editor, Prompter& prompter, const QString& path) {
    // The lambda may capture by reference because WriteToChosenPath runs it before returning. The
    // result is dropped: SaveMap has already shown a failure.
    WriteToChosenPath(prompter, path, kMapExtension,
                      [&](const QString& target) { return SaveMap(editor, prompter, target); });
}

QString ChooseMapSavePath(Prompter& prompter) {
    return prompter.saveFile(kSaveMapTitle, kMapFolder, kMapFilter);
}

void SaveAs(Editor& editor, Prompter& prompter) {
    SaveMapAs(editor, prompter, ChooseMapSavePath(prompter));
}

void SaveCurrentMap(Editor& editor, Prompter& prompter) {
    if (!editor.doc.filePath.isEmpty())
        SaveMap(editor, prompter, editor.doc.filePath);
    else
        SaveAs(editor, prompter);
}

bool ExportMap(const Editor& editor, Prompter& prompter, const QString& path) {
    if (ExportMapFile(path, editor.doc))
        return true;
    Notify(prompter, kExportFailedTitle, kExportFailedText);
    return false;
}

void ExportMapAs(const Editor& editor, Prompter& prompter, const QString& path) {
    WriteToChosenPath(prompter, path, kExportExtension,
                      [&](const QString& target) { return ExportMap(editor, prompter, target); });
}

void ExportAs(const Editor& editor, Prompter& prompter) {
    ExportMapAs(editor, prompter, prompter.saveFile(kExportAsTitle, kMapFolder, kExportFilter));
}

void ExportToMapFolder(const Editor& editor, Prompter& prompter) {
    const QString path = ExportPathInFolder(editor.doc.name, kMapFolder);
    // An empty path means the map's name gave no usable file name; it gets the same box as a
    // failed write.
    if (path.isEmpty()) {
        Notify(prompter, kExportFailedTitle, kExportFailedText);
        return;
    }
    ExportMap(editor, prompter, path);
}

void SaveScreenshot(const Editor& editor, Prompter& prompter) {
    const QString chosen = prompter.saveFile(kScreenshotTitle, QString(), kScreenshotFilter);
    const bool written =
        WriteToChosenPath(prompter, chosen, kScreenshotExtension, [&](const QString& target) {
            return WriteScreenshot(target, editor.layer);
        });
    if (written)
        PlaySoundSync(editor.soundFile);
}
