#pragma once

#include "map/document_state.h"
#include "map/map_document.h"
#include "view/editor_state.h"
#include "view/history.h"
#include "view/stamp_state.h"
#include "view/tileset.h"
#include "view/tool.h"
#include "view/view_texts.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// What the view logic needs from the windows that show it: repaints and status fields.
// The widgets implement it; tests record what was asked.
class ViewHost {
  public:
    virtual ~ViewHost() = default;
    // Repaint this rectangle of MapCanvas (view pixels, at the current zoom).
    virtual void updateMapView(const QRect& viewRect) = 0;
    // Repaint this rectangle of PickerCanvas (picker pixels).
    virtual void updatePicker(const QRect& pickerRect) = 0;
    virtual void setStatusTileText(const QString& text) = 0;  // field 0
    virtual void setStatusTileImage(const QImage& image) = 0; // field 1, 16 x 16
    virtual void setStatusPosition(const QString& text) = 0;  // field 2
    // Scrolls the picker, if need be, so that this rectangle (picker pixels) shows.
    virtual void ensurePickerVisible(const QRect& pickerRect) { (void)pickerRect; }
    // The tileset was read again: PickerCanvas takes the picker's new size and status field 0
    // the width its largest tile number needs.
    virtual void tilesetChanged(QSize pickerSize, int tileCount) {
        (void)pickerSize;
        (void)tileCount;
    }
    // The map's size changed (an undo or redo of Map parameters): MapCanvas takes the size the
    // map has at the current zoom.
    virtual void mapResized() {}
};

// The picture MapCanvas shows is a function of LayerImage and of the zoom, grid and cursor
// box of the last refresh, which are kept here with what changed since.
struct ShownView {
    int zoom = 0;
    bool grid = false;
    bool cursorShown = false;
    CellBox cursorBox{Cell{-2, -2}};
    QRect pendingLayerRect; // LayerImage pixels changed since the last refresh
    // The cell and map name of the last position text handed to the status bar; the cell is
    // (-2, -2) once the pointer has left or the bar may show something else.
    Cell positionCell{-2, -2};
    QByteArray positionName;
};

// What PickerCanvas shows: nothing until the first DrawTilePicker after the workspace opened,
// then the tileset at three times its size with the box on one tile.
struct ShownPicker {
    bool drawn = false;
    int32_t boxTile = 0;
    int32_t statusTile = -1; // the tile status fields 0 and 1 show; -1 while they are empty
};

// The editor's whole state: one map, one editing state, the images of the view. It asks
// nothing: questions and messages belong to the shell, which holds the Prompter.
struct Editor {
    MapDocument doc;
    EditorState state;
    DocumentState docState = DocumentState::NoMap;
    Tileset tileset; // TilesetImage
    QImage layer;    // LayerImage: the map at 8 pixels per cell, Format_RGB32
    ShownPicker picker;
    EditHistory history; // undo and redo of the map's edits
    Stamping stamping;   // the stamp the tools paint with, and the right-button capture
    ToolBox tools;       // the tools of the map canvas, each with its stroke's progress
    ShownView shown;
    QString soundFile = kScreenshotSound;

    ViewHost* host = nullptr;
};
