#pragma once

#include "project/project_database.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/prompter.h"
#include "view/canvas_event.h"
#include "view/editor.h"

#include <QObject>
#include <QStringList>
#include <memory>

class LiveTileset;
class MainWindow;
class MapDropTarget;
class MapNavigation;
class Workspace;

// The editor at run time: start-up, the main loop with its command dispatch and
// unsaved-changes questions, the workspace's opening and closing, and shutdown.
class EditorShell : public QObject {
    Q_OBJECT
  public:
    // The prompter answers the message boxes and file dialogs, `dialogs` opens the windows.
    EditorShell(Prompter& prompter, Dialogs& dialogs);
    ~EditorShell() override;

    // Opens the main window and loads the tileset. False after a failure was shown.
    bool StartUp();
    // Opens the map named by the first argument, runs until quitting was requested and no
    // event is waiting, then asks the last unsaved-changes question.
    void RunMainLoop(const QStringList& arguments);
    // Opens the command line's map; the first part of the main loop.
    void OpenCommandLineMap(const QStringList& arguments);
    void ShutDown();

    // A command chosen from its menu item or its toolbar button.
    void HandleCommand(CommandId id);
    // An event of MapCanvas or PickerCanvas, as the canvas would report it: the view's
    // CanvasHost handles it, then OnDocumentChanged follows.
    void OnMapCanvasEvent(CanvasEvent kind, QPoint position);
    void OnPickerEvent(CanvasEvent kind, QPoint position);
    // After every canvas event: the Save command, and a new tileset a stroke held back.
    void OnDocumentChanged();
    // A map file dropped on the main window: what Open does once its dialog has named the
    // file, from the size check and the unsaved-changes question on.
    void OpenDroppedMap(const QString& path);

    void OpenWorkspace();
    void CloseWorkspace();
    void LayoutWorkspace();

    void RunNewMapDialog();
    void RunMapParametersDialog();
    // Project parameters, the creature list or the attack list (commands 12 to 14).
    void RunProjectWindow(CommandId id);
    // Save follows the document: enabled exactly while the map is unsaved.
    void UpdateSaveCommand();

    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    Editor& editor() { return editor_; }
    MainWindow* mainWindow() const { return window_.get(); }
    Workspace* workspace() const { return workspace_.get(); }
    LiveTileset* liveTileset() const { return liveTileset_.get(); }
    MapNavigation* mapNavigation() const { return navigation_; }
    // A command runs, with whatever dialog or question it shows.
    bool busy() const { return busy_ > 0; }
    ProjectSettings& projectSettings() { return projectSettings_; }
    const AttackTable& attacks() const { return attacks_; }

  private:
    // A command's action, with the pointer flag cleared as for every command.
    void RunCommand(CommandId id);
    void SetCommandEnabled(CommandId id, bool enabled);
    void SetCommandPressed(CommandId id, bool pressed);
    void ChooseTool(CommandId id);
    void ChooseZoom(CommandId id);
    // The Open command: the file, the unsaved-changes question, then the map replaces the
    // open one.
    void OpenMap();
    // Open's steps after the size check: the question, then the map replaces the open one.
    void OpenCheckedMap(const QString& path);
    // Sets the zoom as the Zoom commands do.
    void ZoomTo(int zoom);
    // Watching the tileset, drops and the hand navigation of the map, once the window is open.
    void StartLiveParts();
    // Ctrl+Z or Ctrl+Y: the edit taken back or done again, then the Save command.
    void UndoOrRedo(bool redo);
    // The pointer counts as outside both canvases until it enters one again: after a command,
    // a drop, a size change or an activation of the window.
    void ForgetPointer();
    // Builds the workspace for the map just made, opened or read back by Map parameters, and
    // draws it.
    void ShowOpenedMap();
    // "Current map isn't saved. Do it now ?": true for Yes.
    bool AskToSave();
    void LeaveLoopWhenIdle();

    Editor editor_;
    // The new-game settings and the attacks, read from data.ini at start-up.
    ProjectSettings projectSettings_;
    AttackTable attacks_;
    Prompter& prompter_;
    Dialogs& dialogs_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<LiveTileset> liveTileset_;
    MapDropTarget* dropTarget_ = nullptr; // owned by the window
    MapNavigation* navigation_ = nullptr; // owned by the shell
    int busy_ = 0;
    bool quitRequested_ = false;
    bool leaving_ = false;
    class QEventLoop* loop_ = nullptr;
};

// One run of the editor: start-up, main loop, shutdown. Always returns 0, also after a
// start-up failure.
int RunEditorSession(Prompter& prompter, Dialogs& dialogs, const QStringList& arguments);
// The whole program, with the toolkit's message boxes and dialogs.
int RunEditor(int argc, char** argv);
