#include "shell/document_flow.h"

#include "map/map_texts.h"
#include "shell/dialogs.h"
#include "shell/file_commands.h"
#include "shell/main_window.h"
#include "shell/map_frame.h"
#include "shell/prompter.h"
#include "shell/shell_texts.h"
#include "view/map_shape_step.h"

#include <algorithm>

DocumentFlow::DocumentFlow(Editor& editor, Prompter& prompter, Dialogs& dialogs, MainWindow& window,
                           MapFrame& frame)
    : editor_(editor), prompter_(prompter), dialogs_(dialogs), window_(window), frame_(frame) {}

void DocumentFlow::newMap() {
    if (editor_.docState == DocumentState::Unsaved) {
        const Answer answer =
            prompter_.message(kQuestionTitle, kUnsavedQuestionForNew, Buttons::YesNoCancel);
        if (answer == Answer::Cancel)
            return;
        if (answer == Answer::Yes)
            SaveCurrentMap(editor_, prompter_);
        frame_.close();
    }
    runNewMapDialog();
    if (editor_.docState == DocumentState::Unsaved)
        frame_.show();
}

void DocumentFlow::open() {
    const QString path = ChooseMapToOpen(prompter_);
    if (!path.isEmpty())
        openChecked(path);
}

void DocumentFlow::openDropped(const QString& path) {
    if (CheckMapToOpen(prompter_, path))
        openChecked(path);
}

void DocumentFlow::openFromCommandLine(const QString& path) {
    LoadMap(editor_, prompter_, path);
    if (editor_.docState != DocumentState::NoMap) {
        frame_.show();
        // The window opens with its map: the pointer may rest on it.
        frame_.enterUnderPointer();
    }
}

void DocumentFlow::openChecked(const QString& path) {
    // Here the save always goes through the file dialog, even for a map with a file.
    if (editor_.docState == DocumentState::Unsaved && askToSave())
        SaveAs(editor_, prompter_);
    if (editor_.docState != DocumentState::NoMap)
        frame_.close();
    LoadMap(editor_, prompter_, path);
    if (editor_.docState == DocumentState::Saved)
        frame_.show();
}

void DocumentFlow::close() {
    if (editor_.docState == DocumentState::Unsaved && askToSave())
        SaveCurrentMap(editor_, prompter_);
    frame_.close();
}

bool DocumentFlow::askToSave() {
    return prompter_.message(kQuestionTitle, kUnsavedQuestion, Buttons::YesNo) == Answer::Yes;
}

void DocumentFlow::runNewMapDialog() {
    dialogs_.mapDialog(&window_, kNewMapTitle, MapDialogValues{}, [this](const MapDialogValues& v) {
        editor_.docState = DocumentState::Unsaved;
        ResetMapDocument(editor_.doc, v.name, v.width, v.height);
    });
}

void DocumentFlow::mapParameters() {
    MapDocument& doc = editor_.doc;
    const MapDialogValues initial{doc.name, std::clamp(doc.width, kMinMapWidth, kMaxMapWidth),
                                  std::clamp(doc.height, kMinMapHeight, kMaxMapHeight)};
    dialogs_.mapDialog(&window_, kMapParametersTitle, initial,
                       [this, &doc](const MapDialogValues& v) {
                           // The change is one step of the undo history, which outlives the
                           // reload.
                           MapShape before = ShapeOfMap(editor_);
                           EditHistory history = std::move(editor_.history);
                           ResizeMapDocument(doc, v.name, v.width, v.height);
                           // Saved and read back, so that the workspace is rebuilt for the new
                           // size.
                           SaveCurrentMap(editor_, prompter_);
                           frame_.close();
                           LoadMap(editor_, prompter_, doc.filePath);
                           // A map that was not read back is never left marked saved; the history
                           // starts from what the workspace then shows.
                           if (editor_.docState != DocumentState::Saved)
                               editor_.docState = DocumentState::Unsaved;
                           frame_.show();
                           editor_.history = std::move(history);
                           AddMapShapeStep(editor_, std::move(before));
                       });
}
