#include "shell/editor_shell.h"

#include "io/file_name.h"
#include "shell/command_table.h"
#include "shell/document_flow.h"
#include "shell/file_commands.h"
#include "shell/live_tileset.h"
#include "shell/main_window.h"
#include "shell/map_drop_target.h"
#include "shell/map_frame.h"
#include "shell/map_navigation.h"
#include "shell/qt_dialogs.h"
#include "shell/qt_prompter.h"
#include "shell/start_up.h"
#include "shell/undo_keys.h"
#include "shell/workspace.h"
#include "view/map_canvas.h"
#include "view/picker.h"
#include "view/tileset_reload.h"
#include "view/tools.h"
#include "view/view_texts.h"

#include <QApplication>
#include <QCursor>

EditorShell::EditorShell(Prompter& prompter, Dialogs& dialogs)
    : prompter_(prompter), dialogs_(dialogs) {}

EditorShell::~EditorShell() {
    ShutDown();
}

bool EditorShell::StartUp() {
    // Every piece of editing state starts at its start value, the attack table empty.
    editor_ = Editor{};
    projectSettings_ = ProjectSettings{};
    attacks_.clear();

    window_ = OpenMainWindow();
    prompter_.setOwnerWindow(window_.get());
    workspace_ = std::make_unique<Workspace>(*window_, editor_);
    editor_.host = &workspace_->canvases();
    frame_ = std::make_unique<MapFrame>(*window_, *workspace_, editor_);
    documents_ = std::make_unique<DocumentFlow>(editor_, prompter_, dialogs_, *window_, *frame_);
    commands_.reset(new CommandContext{editor_, prompter_, dialogs_, *window_, *documents_, *frame_,
                                       projectSettings_, [this] { loop_.quitWhenIdle(); }});
    ConnectWindow();

    if (!ReadProjectFiles(projectSettings_, attacks_, editor_.tileset, prompter_))
        return false;
    StartLiveParts();
    return true;
}

void EditorShell::ConnectWindow() {
    connect(window_.get(), &MainWindow::commandTriggered, this, &EditorShell::HandleCommand);
    // A key goes the toolbar's way, unless a command is still running (a dialog that is not a
    // widget of this program, say).
    connect(window_.get(), &MainWindow::commandKeyPressed, this, [this](CommandId id) {
        if (!loop_.busy())
            HandleCommand(id);
    });
    connect(window_.get(), &MainWindow::closeRequested, this, [this] { loop_.quitWhenIdle(); });
    connect(window_.get(), &MainWindow::windowResized, this, [this] {
        ForgetPointer();
        if (editor_.docState != DocumentState::NoMap)
            frame_->layout();
    });
    // Active again, the window gets no enter event for a canvas the pointer rests on.
    connect(window_.get(), &MainWindow::windowActivated, this, [this] {
        ForgetPointer();
        frame_->enterUnderPointer();
    });
    connect(&workspace_->canvases(), &CanvasHost::documentChanged, this,
            &EditorShell::OnDocumentChanged);
    InstallUndoKeys(*window_, [this](bool redo) { UndoOrRedo(redo); });
}

void EditorShell::StartLiveParts() {
    // The tileset is read again when it changes, but never under a dialog or a stroke.
    liveTileset_ = std::make_unique<LiveTileset>(
        editor_, kTilesetPath, [this] { return !loop_.busy() && CanReloadTileset(editor_); });
    dropTarget_ = new MapDropTarget(
        *window_, [this] { return !loop_.busy(); },
        [this](const QString& path) { OpenDroppedMap(path); });
    navigation_ = new MapNavigation([this] { return editor_.state.zoom; },
                                    [this](int zoom) { frame_->zoomTo(zoom); }, this);
    frame_->setNavigation(navigation_);
}

void EditorShell::OpenCommandLineMap(const QStringList& arguments) {
    if (arguments.isEmpty())
        return;
    MainLoop::Busy busy(loop_);
    documents_->openFromCommandLine(arguments.constFirst());
    UpdateSaveCommand();
}

void EditorShell::RunMainLoop(const QStringList& arguments) {
    OpenCommandLineMap(arguments);
    loop_.run();
    MainLoop::Busy busy(loop_);
    if (editor_.docState == DocumentState::Unsaved && documents_->askToSave())
        SaveCurrentMap(editor_, prompter_);
}

void EditorShell::ShutDown() {
    // Controls first, then the window with its menu bar, toolbar and status bar.
    liveTileset_.reset();
    dropTarget_ = nullptr;
    editor_.host = nullptr;
    commands_.reset();
    documents_.reset();
    frame_.reset();
    workspace_.reset();
    if (window_) {
        window_->allowClose();
        window_->close();
        window_.reset();
        prompter_.setOwnerWindow(nullptr);
    }
    editor_.layer = QImage();
    editor_.picker = ShownPicker{};
    editor_.tileset = Tileset{};
}

void EditorShell::UpdateSaveCommand() {
    NoteSavedState(editor_);
    if (editor_.docState != DocumentState::NoMap)
        window_->SetCommandEnabled(CommandId::Save,
                                   CommandEnabledIn(CommandId::Save, editor_.docState));
}

void EditorShell::RetryTileset() {
    if (liveTileset_)
        liveTileset_->retry();
}

void EditorShell::ForgetPointer() {
    editor_.state.mouseInside = false;
}

void EditorShell::OnMapCanvasEvent(CanvasEvent kind, QPoint position) {
    workspace_->canvases().mapCanvasEvent(kind, position);
}

void EditorShell::OnPickerEvent(CanvasEvent kind, QPoint position) {
    workspace_->canvases().pickerCanvasEvent(kind, position);
}

void EditorShell::OnDocumentChanged() {
    UpdateSaveCommand();
    // A stroke that held back a new tileset may just have ended.
    RetryTileset();
}

void EditorShell::UndoOrRedo(bool redo) {
    // The position text follows as it would for a pointer move to where the pointer is.
    QWidget* canvas = workspace_ ? workspace_->mapCanvas() : nullptr;
    const QPoint pointer = canvas ? canvas->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    if (redo ? RedoEdit(editor_, pointer) : UndoEdit(editor_, pointer))
        UpdateSaveCommand();
}

void EditorShell::HandleCommand(CommandId id) {
    {
        MainLoop::Busy busy(loop_);
        ForgetPointer();
        RunCommand(id, *commands_);
        // The window is active again after the command's dialogs, and a key leaves the pointer
        // where it rests: a canvas under it counts as entered, so the next press acts.
        frame_->enterUnderPointer();
        UpdateSaveCommand();
    }
    // A new tileset that waited for the command's dialogs.
    RetryTileset();
}

void EditorShell::OpenDroppedMap(const QString& path) {
    if (loop_.busy())
        return;
    {
        MainLoop::Busy busy(loop_);
        // As for a command, the pointer must enter a canvas again before a tool acts.
        ForgetPointer();
        documents_->openDropped(path);
        UpdateSaveCommand();
    }
    RetryTileset();
}

void EditorShell::OpenWorkspace() {
    frame_->open();
}

void EditorShell::CloseWorkspace() {
    frame_->close();
}

int RunEditorSession(Prompter& prompter, Dialogs& dialogs, const QStringList& arguments) {
    EditorShell shell(prompter, dialogs);
    if (shell.StartUp())
        shell.RunMainLoop(arguments);
    shell.ShutDown();
    return 0;
}

int RunEditor(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << DecodeFileName(argv[i]); // a name that is not UTF-8 keeps its bytes
    QtPrompter prompter;
    QtDialogs dialogs;
    return RunEditorSession(prompter, dialogs, arguments);
}
