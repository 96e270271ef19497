#include "shell/file_commands.h"

#include "io/safe_file.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "shell/shell_texts.h"
#include "view/screenshot.h"
#include "view/sound.h"

bool ConfirmReplace(Prompter& prompter, const QString& path) {
    if (!FileExistsNonEmpty(path))
        return true;
    return prompter.message(kQuestionTitle, kReplaceQuestion, Buttons::YesNo) == Answer::Yes;
}

void LoadMap(Editor& editor, Prompter& prompter, const QString& path) {
    if (!LoadMapFile(path, editor.doc)) {
        Notify(prompter, kMapLoadFailedTitle, kMapLoadFailedText);
        return;
    }
    editor.docState = DocumentState::Saved;
}

void SaveMap(Editor& editor, Prompter& prompter, const QString& path) {
    if (!SaveMapFile(path, editor.doc)) {
        Notify(prompter, kMapSaveFailedTitle, kMapSaveFailedText);
        return;
    }
    editor.doc.filePath = path;
    editor.docState = DocumentState::Saved;
}

void SaveMapAs(Editor& editor, Prompter& prompter, const QString& path) {
    if (path.isEmpty())
        return;
    const QString target = WithExtension(path, kMapExtension);
    if (!ConfirmReplace(prompter, target))
        return;
    SaveMap(editor, prompter, target);
}

QString ChooseMapSavePath(Prompter& prompter) {
    return prompter.saveFile(kSaveMapTitle, kMapFolder, {kMapFilterLabel, kMapFilterPattern});
}

void ExportMap(const Editor& editor, Prompter& prompter, const QString& path) {
    if (!ExportMapFile(path, editor.doc))
        Notify(prompter, kExportFailedTitle, kExportFailedText);
}

void ExportMapAs(const Editor& editor, Prompter& prompter, const QString& path) {
    if (path.isEmpty())
        return;
    const QString target = WithExtension(path, kExportExtension);
    if (!ConfirmReplace(prompter, target))
        return;
    ExportMap(editor, prompter, target);
}

void ExportToMapFolder(const Editor& editor, Prompter& prompter) {
    const QString path = ExportPathInFolder(editor.doc.name, kMapFolder);
    if (path.isEmpty()) {
        Notify(prompter, kExportFailedTitle, kExportFailedText);
        return;
    }
    ExportMap(editor, prompter, path);
}

void SaveScreenshot(const Editor& editor, Prompter& prompter) {
    QString name = prompter.saveFile(kScreenshotTitle, QString(),
                                     {kScreenshotFilterLabel, kScreenshotFilterPattern});
    if (name.isEmpty())
        return;
    name = WithExtension(name, kScreenshotExtension);
    if (!ConfirmReplace(prompter, name))
        return;
    if (!WriteScreenshot(name, editor.layer))
        return;
    PlaySoundSync(editor.soundFile);
}
