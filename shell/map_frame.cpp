/*
 * Switches the main window between having a map and having none, and keeps the buttons, the
 * editor's state and the workspace's widgets in step. show runs open first and draws afterwards,
 * because open empties the layer image and the records of what is shown. The zoom commands and
 * zoomTo end in the same method, and docState tells zoomTo and enterUnderPointer whether a map is
 * there.
 */
#include "shell/map_frame.h"

#include "shell/main_window.h"
#include "shell/map_navigation.h"
#include "shell/workspace.h"
#include "view/map_canvas.h"
#include "view/picker.h"
#include "view/render.h"
#include "view/tools.h"

MapFrame::MapFrame(MainWindow& window, Workspace& workspace, Editor& editor)
    : window_(window), workspace_(workspace), editor_(editor) {}

void MapFrame::show() {
    open();
    DrawTilePicker(editor_);
    OpenMapInView(editor_);
}

void MapFrame::open() {
    workspace_.createStatusBar();
    // LayerImage is made by OpenMapInView, which the callers run next.
    editor_.layer = QImage();
    editor_.shown = ShownView{};
    editor_.picker = ShownPicker{};
    for (CommandId id : MapCommands())
        if (FindCommand(id).enabledWhen == EnabledWhen::MapOpen)
            window_.SetCommandEnabled(id, true);
    window_.PressOneOf(kToolCommands, CommandId::Pen);
    window_.PressOneOf(kZoomCommands, CommandId::Zoom1);
    window_.SetCommandPressed(CommandId::Grid, false);
    editor_.state.currentTool = ToolKind::Pen;
    editor_.state.zoom = 1;
    editor_.state.gridVisible = false;
    const QSize tileset = editor_.tileset.image.size();
    // The first size is the tileset three times as wide and high, so 128 x 64 pixels become 384 x
    // 192; the map's size is taken at the zoom of 1 just set.
    workspace_.createAreas(tileset * 3, MapCanvasSize(editor_.doc, 1));
    if (navigation_)
        navigation_->attach(workspace_.mapArea(), workspace_.mapCanvas());
    layout();
    ResetHistory(editor_);
}

void MapFrame::close() {
    workspace_.removeStatusBar();
    // All the map commands go off here, also those that open does not enable, such as Save.
    for (CommandId id : MapCommands())
        window_.SetCommandEnabled(id, false);
    window_.PressOneOf(kZoomCommands, std::nullopt);
    workspace_.destroyAreas();
    editor_.docState = DocumentState::NoMap;
    ResetHistory(editor_);
}

void MapFrame::layout() {
    workspace_.layout();
}

void MapFrame::chooseTool(CommandId id) {
    window_.PressOneOf(kToolCommands, id);
    editor_.state.currentTool = id == CommandId::Pen      ? ToolKind::Pen
                                : id == CommandId::Square ? ToolKind::Square
                                                          : ToolKind::Fill;
}

void MapFrame::chooseZoom(CommandId id) {
    // Set before the canvas size below, which is computed from it.
    editor_.state.zoom = id == CommandId::Zoom1 ? 1 : id == CommandId::Zoom2 ? 2 : 3;
    window_.PressOneOf(kZoomCommands, id);
    // The scroll area's inner size is the canvas's size.
    workspace_.setMapCanvasSize(MapCanvasSize(editor_.doc, editor_.state.zoom));
    RefreshView(editor_);
}

void MapFrame::zoomTo(int zoom) {
    if (editor_.docState == DocumentState::NoMap)
        return;
    // Values out of range end at the nearest zoom: 0 gives 1 and 5 gives 3.
    chooseZoom(zoom <= 1 ? CommandId::Zoom1 : zoom == 2 ? CommandId::Zoom2 : CommandId::Zoom3);
}

void MapFrame::toggleGrid() {
    editor_.state.gridVisible = !editor_.state.gridVisible;
    window_.SetCommandPressed(CommandId::Grid, editor_.state.gridVisible);
    RefreshView(editor_);
}

void MapFrame::enterUnderPointer() {
    if (editor_.docState != DocumentState::NoMap)
        workspace_.canvases().enterUnderPointer();
}
