#pragma once

#include "project/project_database.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/main_loop.h"
#include "shell/prompter.h"
#include "view/canvas_event.h"
#include "view/editor.h"

#include <QObject>
#include <QStringList>
#include <memory>

struct CommandContext;
class DocumentFlow;
class LiveTileset;
class MainWindow;
class MapDropTarget;
class MapFrame;
class MapNavigation;
class Workspace;

// The editor at run time: it owns the window and the shell's rooms, connects them, and runs
// the main loop, which hands each command to the command table, each canvas event to the
// tools or the picker, and updates Save after each. The map's replacement is the document
// flow's, the workspace's opening and closing the map frame's.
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

    // The map frame's opening and closing of the workspace.
    void OpenWorkspace();
    void CloseWorkspace();

    void RequestQuit() { loop_.requestQuit(); }
    bool quitRequested() const { return loop_.quitRequested(); }

    Editor& editor() { return editor_; }
    MainWindow* mainWindow() const { return window_.get(); }
    Workspace* workspace() const { return workspace_.get(); }
    LiveTileset* liveTileset() const { return liveTileset_.get(); }
    MapNavigation* mapNavigation() const { return navigation_; }
    ProjectSettings& projectSettings() { return projectSettings_; }
    const AttackTable& attacks() const { return attacks_; }

  private:
    // Watching the tileset, drops and the hand navigation of the map, once the window is open.
    void StartLiveParts();
    void ConnectWindow();
    // Ctrl+Z or Ctrl+Y: the edit taken back or done again, then the Save command.
    void UndoOrRedo(bool redo);
    // The pointer counts as outside both canvases until it enters one again: after a command,
    // a drop, a size change or an activation of the window.
    void ForgetPointer();
    // Save follows the document: enabled exactly while the map is unsaved.
    void UpdateSaveCommand();
    // After a command, a drop or a stroke: a new tileset that waited for it is read.
    void RetryTileset();

    Editor editor_;
    // The new-game settings and the attacks, read from data.ini at start-up.
    ProjectSettings projectSettings_;
    AttackTable attacks_;
    Prompter& prompter_;
    Dialogs& dialogs_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<MapFrame> frame_;
    std::unique_ptr<DocumentFlow> documents_;
    std::unique_ptr<CommandContext> commands_; // what the command table's functions act on
    std::unique_ptr<LiveTileset> liveTileset_;
    MapDropTarget* dropTarget_ = nullptr; // owned by the window
    MapNavigation* navigation_ = nullptr; // owned by the shell
    MainLoop loop_;
};

// One run of the editor: start-up, main loop, shutdown. Always returns 0, also after a
// start-up failure.
int RunEditorSession(Prompter& prompter, Dialogs& dialogs, const QStringList& arguments);
// The whole program, with the toolkit's message boxes and dialogs.
int RunEditor(int argc, char** argv);
