/*
 * Runs one editing session: StartUp builds the window and workspace and ties their signals to the
 * handlers here, RunMainLoop spins a local event loop, and ShutDown takes it all down again. Menu
 * and toolbar commands pass through HandleCommand to RunCommand, while dropped and command-line
 * maps have their own entry points; whichever way a map arrives, ShowOpenedMap puts it on screen.
 * editor_.docState tells whether a map is open and whether it needs saving, and much of the flow
 * branches on it after a dialog or a load instead of on return values. busy_ counts the operations
 * in progress, so that a tileset reload or a drop cannot change the editor under an open dialog.
 */
#include "shell/editor_shell.h"

#include "io/file_name.h"
#include "map/map_texts.h"
#include "shell/control_font.h"
#include "shell/file_commands.h"
#include "shell/live_tileset.h"
#include "shell/main_window.h"
#include "shell/map_drop_target.h"
#include "shell/map_navigation.h"
#include "shell/qt_dialogs.h"
#include "shell/qt_prompter.h"
#include "shell/shell_texts.h"
#include "shell/undo_keys.h"
#include "shell/workspace.h"
#include "view/map_canvas.h"
#include "view/map_shape_step.h"
#include "view/picker.h"
#include "view/render.h"
#include "view/tileset_reload.h"
#include "view/tools.h"
#include "view/view_texts.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace {

// The shell is busy while a command runs, with whatever dialog or question it shows.
class BusyScope {
  public:
    // A count rather than a flag, so that scopes can nest: a second one started inside the first
    // takes the depth from 1 to 2 and back to 1, and the shell still counts as busy until the
    // outer one ends.
    explicit BusyScope(int& depth) : depth_(depth) { ++depth_; }
    ~BusyScope() { --depth_; }
    // A copy would lower the depth twice for one raise.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    int& depth_;
};

} // namespace

EditorShell::EditorShell(Prompter& prompter, Dialogs& dialogs)
    : prompter_(prompter), dialogs_(dialogs) {}

EditorShell::~EditorShell() {
    // Usually the second call, after the one in RunEditorSession. Repeating it is harmless because
    // the smart pointers are then empty and the window part is skipped.
    ShutDown();
}

// The order matters: the window comes before the workspace built on it, and the workspace before
// the connections that use its canvases. On false the window still exists and the live parts do
// not, so the caller must still run ShutDown, and other methods test liveTileset_ and navigation_
// for null.
bool EditorShell::StartUp() {
    // Every piece of editing state starts at its start value, the attack table empty.
    editor_ = Editor{};
    projectSettings_ = ProjectSettings{};
    attacks_.clear();

    window_ = std::make_unique<MainWindow>();
    window_->resize(800, 500);
    window_->show();
    window_->placeOnScreen();
    // The size the window has after being placed becomes the smallest the user can give it.
    window_->setMinimumSize(window_->size());
    prompter_.setOwnerWindow(window_.get());

    // Only controls created later take this font, so it is set before the menu bar, the toolbar
    // and the workspace are built.
    SetDefaultControlFont();
    window_->buildMenuBar();
    window_->buildToolBar();

    workspace_ = std::make_unique<Workspace>(*window_, editor_);
    // Points into the workspace without owning anything; ShutDown clears it before the workspace
    // goes.
    editor_.host = &workspace_->canvases();
    connect(window_.get(), &MainWindow::commandTriggered, this, &EditorShell::HandleCommand);
    // The same two steps as the Quit command. The window itself goes only in ShutDown, after
    // RunMainLoop has asked its last question.
    connect(window_.get(), &MainWindow::closeRequested, this, [this] {
        RequestQuit();
        LeaveLoopWhenIdle();
    });
    connect(window_.get(), &MainWindow::windowResized, this, [this] {
        ForgetPointer();
        if (editor_.docState != DocumentState::NoMap)
            LayoutWorkspace();
    });
    // Active again, the window gets no enter event for a canvas the pointer rests on.
    connect(window_.get(), &MainWindow::windowActivated, this, [this] {
        ForgetPointer();
        // ShutDown destroys the workspace before the window, so an activation can still arrive
        // when there are no canvases.
        if (workspace_)
            workspace_->canvases().enterUnderPointer();
    });
    connect(&workspace_->canvases(), &CanvasHost::documentChanged, this,
            &EditorShell::OnDocumentChanged);
    InstallUndoKeys(*window_, [this](bool redo) { UndoOrRedo(redo); });

    // The project database: created with its defaults when missing. Its failures are silent.
    LoadProjectDatabase(projectSettings_, attacks_);

    if (!LoadTileset(kTilesetPath, editor_.tileset)) {
        Notify(prompter_, kTilesetFailedTitle, TilesetFailedText(kTilesetPath));
        return false;
    }
    StartLiveParts();
    return true;
}

void EditorShell::StartLiveParts() {
    // The tileset is read again when it changes, but never under a dialog or a stroke.
    liveTileset_ = std::make_unique<LiveTileset>(
        editor_, kTilesetPath, [this] { return busy_ == 0 && CanReloadTileset(editor_); });
    dropTarget_ = new MapDropTarget(
        *window_, [this] { return busy_ == 0; },
        [this](const QString& path) { OpenDroppedMap(path); });
    // Navigation keeps no zoom of its own: it reads the current one and changes it through ZoomTo,
    // so the toolbar buttons and the canvas size stay in step.
    navigation_ = new MapNavigation([this] { return editor_.state.zoom; },
                                    [this](int zoom) { ZoomTo(zoom); }, this);
}

void EditorShell::OpenCommandLineMap(const QStringList& arguments) {
    // Only the first argument is used; further ones are ignored.
    if (arguments.isEmpty())
        return;
    BusyScope busy(busy_);
    LoadMap(editor_, prompter_, arguments.constFirst());
    if (editor_.docState != DocumentState::NoMap) {
        ShowOpenedMap();
        // The window opens with its map: the pointer may rest on it.
        workspace_->canvases().enterUnderPointer();
    }
    UpdateSaveCommand();
}

void EditorShell::RunMainLoop(const QStringList& arguments) {
    OpenCommandLineMap(arguments);
    // Quitting may have been requested already, for example while a notice about the command
    // line's map was open. loop_ was null then, so there was nothing to stop, and a loop entered
    // now might never be told to end.
    if (!quitRequested_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        // The loop is a local variable; a late quit timer must not reach it once it is gone.
        loop_ = nullptr;
    }
    BusyScope busy(busy_);
    // The question has no Cancel: by now the loop has ended and the session closes whatever the
    // answer.
    if (editor_.docState == DocumentState::Unsaved && AskToSave())
        SaveCurrentMap(editor_, prompter_);
}

void EditorShell::LeaveLoopWhenIdle() {
    // Several quit requests in a row, such as the command followed by a close request, share one
    // pending timer.
    if (leaving_)
        return;
    leaving_ = true;
    // Quitting takes effect once no event is waiting: everything queued is handled first.
    QTimer::singleShot(0, this, [this] {
        // processEvents returns true as long as it found something to handle, so the loop stops at
        // the first empty round. The bound of 100000 rounds keeps a steady source of events from
        // putting off the end forever.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            for (int i = 0; i < 100000 && dispatcher->processEvents(QEventLoop::AllEvents); ++i) {
            }
        leaving_ = false;
        if (loop_)
            loop_->quit();
    });
}

// Takes things down in reverse order of dependence. docState and the document are left alone; only
// the images and the tileset are released from the editor.
void EditorShell::ShutDown() {
    // Controls first, then the window with its menu bar, toolbar and status bar.
    liveTileset_.reset();
    dropTarget_ = nullptr;
    editor_.host = nullptr;
    workspace_.reset();
    if (window_) {
        window_->allowClose();
        window_->close();
        window_.reset();
        // The prompter belongs to the caller and outlives the window, so it must not keep a
        // pointer to it.
        prompter_.setOwnerWindow(nullptr);
    }
    editor_.layer = QImage();
    editor_.picker = ShownPicker{};
    editor_.tileset = Tileset{};
}

void EditorShell::SetCommandEnabled(CommandId id, bool enabled) {
    window_->SetCommandEnabled(id, enabled);
}

void EditorShell::SetCommandPressed(CommandId id, bool pressed) {
    window_->SetCommandPressed(id, pressed);
}

void EditorShell::UpdateSaveCommand() {
    // Comes before the tests so that they read docState as this call leaves it. With no map open
    // neither branch applies, and Save stays as CloseWorkspace left it.
    NoteSavedState(editor_);
    if (editor_.docState == DocumentState::Unsaved)
        SetCommandEnabled(CommandId::Save, true);
    else if (editor_.docState == DocumentState::Saved)
        SetCommandEnabled(CommandId::Save, false);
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
    if (liveTileset_)
        liveTileset_->retry();
}

void EditorShell::UndoOrRedo(bool redo) {
    // The position text follows as it would for a pointer move to where the pointer is.
    QWidget* canvas = workspace_ ? workspace_->mapCanvas() : nullptr;
    // Without a map canvas the pointer is given as (-1, -1), a position outside any canvas.
    const QPoint pointer = canvas ? canvas->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    if (redo ? RedoEdit(editor_, pointer) : UndoEdit(editor_, pointer))
        UpdateSaveCommand();
}

void EditorShell::HandleCommand(CommandId id) {
    {
        // The inner block ends this scope before the retry below. The reload is allowed only at
        // busy_ == 0, so with the count still at 1 the waiting tileset would be refused again.
        BusyScope busy(busy_);
        RunCommand(id);
        UpdateSaveCommand();
    }
    // A new tileset that waited for the command's dialogs.
    if (liveTileset_)
        liveTileset_->retry();
}

void EditorShell::RunCommand(CommandId id) {
    ForgetPointer();
    // A reference, not a copy: saving, closing and the New map dialog change docState, and the
    // later tests in this switch must see the new value.
    DocumentState& state = editor_.docState;
    switch (id) {
    case CommandId::New:
        if (state == DocumentState::Unsaved) {
            const Answer answer =
                prompter_.message(kQuestionTitle, kUnsavedQuestionForNew, Buttons::YesNoCancel);
            if (answer == Answer::Cancel)
                break;
            if (answer == Answer::Yes)
                SaveCurrentMap(editor_, prompter_);
            // The old map goes before the dialog opens, so cancelling the dialog afterwards leaves
            // no map open.
            CloseWorkspace();
        }
        RunNewMapDialog();
        // An unsaved map was closed above, so Unsaved can only mean that Ok was clicked in the
        // dialog.
        if (state == DocumentState::Unsaved) {
            ShowOpenedMap();
        }
        break;
    case CommandId::Open:
        OpenMap();
        break;
    case CommandId::Save:
        SaveCurrentMap(editor_, prompter_);
        break;
    case CommandId::SaveAs:
        SaveAs(editor_, prompter_);
        break;
    case CommandId::Export:
        ExportToMapFolder(editor_, prompter_);
        break;
    case CommandId::ExportAs:
        ExportAs(editor_, prompter_);
        break;
    case CommandId::Close:
        if (state == DocumentState::Unsaved && AskToSave())
            SaveCurrentMap(editor_, prompter_);
        CloseWorkspace();
        break;
    case CommandId::Quit:
        RequestQuit();
        LeaveLoopWhenIdle();
        break;
    case CommandId::Grid:
        editor_.state.gridVisible = !editor_.state.gridVisible;
        SetCommandPressed(CommandId::Grid, editor_.state.gridVisible);
        RefreshView(editor_);
        break;
    case CommandId::MapParameters:
        RunMapParametersDialog();
        break;
    case CommandId::Screenshot:
        SaveScreenshot(editor_, prompter_);
        break;
    case CommandId::ProjectParameters:
    case CommandId::CreaturesEditor:
    case CommandId::AttacksEditor:
        RunProjectWindow(id);
        break;
    case CommandId::About:
        Notify(prompter_, kAboutTitle, AboutText());
        break;
    case CommandId::Pen:
    case CommandId::Square:
    case CommandId::Fill:
        ChooseTool(id);
        break;
    case CommandId::Zoom1:
    case CommandId::Zoom2:
    case CommandId::Zoom3:
        ChooseZoom(id);
        break;
    }
}

void EditorShell::OpenMap() {
    const QString path = ChooseMapToOpen(prompter_);
    if (!path.isEmpty())
        OpenCheckedMap(path);
}

void EditorShell::OpenDroppedMap(const QString& path) {
    // Tested here as well as in the drop target's own condition, because this method is public. A
    // drop taken during a command would replace the map its dialog is working on.
    if (busy_ > 0)
        return;
    {
        BusyScope busy(busy_);
        // As for a command, the pointer must enter a canvas again before a tool acts.
        ForgetPointer();
        if (CheckMapToOpen(prompter_, path))
            OpenCheckedMap(path);
        UpdateSaveCommand();
    }
    if (liveTileset_)
        liveTileset_->retry();
}

void EditorShell::OpenCheckedMap(const QString& path) {
    // Here the save always goes through the file dialog, even for a map with a file.
    if (editor_.docState == DocumentState::Unsaved && AskToSave())
        SaveAs(editor_, prompter_);
    // The open map is given up before the new one is read, so it does not come back if the load
    // fails.
    if (editor_.docState != DocumentState::NoMap)
        CloseWorkspace();
    LoadMap(editor_, prompter_, path);
    if (editor_.docState == DocumentState::Saved) {
        ShowOpenedMap();
    }
}

void EditorShell::ChooseTool(CommandId id) {
    window_->PressOneOf(kToolCommands, id);
    // RunCommand passes only the three tool commands, so whatever is neither Pen nor Square is
    // Fill.
    editor_.state.currentTool = id == CommandId::Pen      ? ToolKind::Pen
                                : id == CommandId::Square ? ToolKind::Square
                                                          : ToolKind::Fill;
}

void EditorShell::ChooseZoom(CommandId id) {
    editor_.state.zoom = id == CommandId::Zoom1 ? 1 : id == CommandId::Zoom2 ? 2 : 3;
    window_->PressOneOf(kZoomCommands, id);
    // The scroll area's inner size is the canvas's size.
    workspace_->setMapCanvasSize(MapCanvasSize(editor_.doc, editor_.state.zoom));
    // Drawn last, when both the zoom and the canvas size are the new ones.
    RefreshView(editor_);
}

void EditorShell::ZoomTo(int zoom) {
    if (editor_.docState == DocumentState::NoMap)
        return;
    // Values beyond the range settle on the nearest zoom: 0 gives Zoom1 and 4 gives Zoom3, so a
    // caller may step past either end.
    ChooseZoom(zoom <= 1 ? CommandId::Zoom1 : zoom == 2 ? CommandId::Zoom2 : CommandId::Zoom3);
}

// editor_.doc must already hold the new map, since the canvas size is computed from it. The tool,
// zoom and grid go back to Pen, 1 and off at each opening, also when Map parameters rebuilds the
// workspace.
void EditorShell::OpenWorkspace() {
    workspace_->createStatusBar();
    // LayerImage is made by OpenMapInView, which the callers run next.
    editor_.layer = QImage();
    editor_.shown = ShownView{};
    editor_.picker = ShownPicker{};
    for (CommandId id : MapCommands())
        if (id != CommandId::Save)
            SetCommandEnabled(id, true);
    window_->PressOneOf(kToolCommands, CommandId::Pen);
    window_->PressOneOf(kZoomCommands, CommandId::Zoom1);
    SetCommandPressed(CommandId::Grid, false);
    editor_.state.currentTool = ToolKind::Pen;
    editor_.state.zoom = 1;
    editor_.state.gridVisible = false;
    const QSize tileset = editor_.tileset.image.size();
    // The first area is sized for the tileset at three times its size: an image of 100 by 40 gives
    // 300 by 120.
    workspace_->createAreas(tileset * 3, MapCanvasSize(editor_.doc, 1));
    // The areas have just been created, so navigation is attached anew at each opening.
    if (navigation_)
        navigation_->attach(workspace_->mapArea(), workspace_->mapCanvas());
    LayoutWorkspace();
    ResetHistory(editor_);
}

void EditorShell::CloseWorkspace() {
    workspace_->removeStatusBar();
    for (CommandId id : MapCommands())
        SetCommandEnabled(id, false);
    window_->PressOneOf(kZoomCommands, std::nullopt);
    workspace_->destroyAreas();
    // The document's contents are not cleared here; Map parameters still reads doc.filePath after
    // closing the workspace.
    editor_.docState = DocumentState::NoMap;
    ResetHistory(editor_);
}

void EditorShell::LayoutWorkspace() {
    workspace_->layout();
}

void EditorShell::ShowOpenedMap() {
    // Must come first: it creates the canvases that the two drawing calls need.
    OpenWorkspace();
    DrawTilePicker(editor_);
    OpenMapInView(editor_);
}

bool EditorShell::AskToSave() {
    return prompter_.message(kQuestionTitle, kUnsavedQuestion, Buttons::YesNo) == Answer::Yes;
}

void EditorShell::RunNewMapDialog() {
    dialogs_.mapDialog(window_.get(), kNewMapTitle, MapDialogValues{},
                       [this](const MapDialogValues& v) {
                           // Runs only on Ok. The dialog's return value is not used; RunCommand
                           // learns the outcome from this state.
                           editor_.docState = DocumentState::Unsaved;
                           ResetMapDocument(editor_.doc, v.name, v.width, v.height);
                       });
}

void EditorShell::RunMapParametersDialog() {
    MapDocument& doc = editor_.doc;
    // A map may have a size outside the dialog's limits. A width below kMinMapWidth is offered as
    // kMinMapWidth, and Ok then applies that value to the map.
    const MapDialogValues initial{doc.name, std::clamp(doc.width, kMinMapWidth, kMaxMapWidth),
                                  std::clamp(doc.height, kMinMapHeight, kMaxMapHeight)};
    dialogs_.mapDialog(window_.get(), kMapParametersTitle, initial,
                       [this, &doc](const MapDialogValues& v) {
                           // The change is one step of the undo history, which outlives the
                           // reload.
                           MapShape before = ShapeOfMap(editor_);
                           // Taken out of the editor because CloseWorkspace and OpenWorkspace both
                           // reset the history there.
                           EditHistory history = std::move(editor_.history);
                           ResizeMapDocument(doc, v.name, v.width, v.height);
                           // Saved and read back, so that the workspace is rebuilt for the new
                           // size.
                           SaveCurrentMap(editor_, prompter_);
                           CloseWorkspace();
                           LoadMap(editor_, prompter_, doc.filePath);
                           // A map that was not read back is never left marked saved; the history
                           // starts from what the workspace then shows.
                           if (editor_.docState != DocumentState::Saved)
                               editor_.docState = DocumentState::Unsaved;
                           ShowOpenedMap();
                           // Put back only after ShowOpenedMap, which would have emptied it, and
                           // before the new step is added, so that the resize lands on top of the
                           // earlier edits.
                           editor_.history = std::move(history);
                           AddMapShapeStep(editor_, std::move(before));
                       });
    // Ok or Cancel, the main window is active again under a pointer that may rest on the map.
    workspace_->canvases().enterUnderPointer();
}

void EditorShell::RunProjectWindow(CommandId id) {
    if (id == CommandId::ProjectParameters) {
        // "..." is an open-file dialog like the editor's others.
        const MapFileChooser chooseMap = [this](const QString& title, const QString& startFolder,
                                                const QString& label, const QString& pattern) {
            return prompter_.openFile(title, startFolder, FileFilter{label, pattern});
        };
        const ProjectNotifier notify = [this](const QString& title, const QString& text) {
            Notify(prompter_, title, text);
        };
        // The call returns only when the dialog is closed, so the two local callbacks outlive
        // their use. The settings are edited in place, in the object filled at start-up.
        dialogs_.projectParameters(window_.get(), projectSettings_, chooseMap, notify);
    } else if (id == CommandId::CreaturesEditor) {
        dialogs_.creatureList(window_.get());
    } else {
        dialogs_.attackList(window_.get());
    }
}

int RunEditorSession(Prompter& prompter, Dialogs& dialogs, const QStringList& arguments) {
    EditorShell shell(prompter, dialogs);
    if (shell.StartUp())
        shell.RunMainLoop(arguments);
    shell.ShutDown();
    return 0;
}

int RunEditor(int argc, char** argv) {
    // Declared first so that it is destroyed last, after the prompter, the dialogs and the
    // session's widgets. It also removes the toolkit's own options from argc and argv, so the loop
    // below sees only what is left, starting after the program name.
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << DecodeFileName(argv[i]); // a name that is not UTF-8 keeps its bytes
    QtPrompter prompter;
    QtDialogs dialogs;
    return RunEditorSession(prompter, dialogs, arguments);
}
