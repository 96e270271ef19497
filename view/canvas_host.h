#pragma once

#include "view/canvas_event.h"
#include "view/editor.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"

#include <QObject>
#include <QPointer>

// The status bar's three fields, which the shell lays out: what the view writes into them.
class StatusFields {
  public:
    virtual ~StatusFields() = default;
    virtual void setStatusTileText(const QString& text) = 0;  // field 0
    virtual void setStatusTileImage(const QImage& image) = 0; // field 1, 16 x 16
    virtual void setStatusPosition(const QString& text) = 0;  // field 2
    // Field 0 takes the width that "Tile #" and the largest tile number need.
    virtual void fitTileField(int tileCount) = 0;
};

// The view's side of the workspace: it makes and holds MapCanvas and PickerCanvas, hands their
// events to the tools and the picker (keeping the pointer flag on enter and leave), and
// repaints them as the view asks, so that an edit goes from the canvas's event to its paint
// within the view. The status texts go to the shell's fields. After each event it tells the
// shell that the document may have changed.
class CanvasHost : public QObject, public ViewHost {
    Q_OBJECT
  public:
    CanvasHost(Editor& editor, StatusFields& status);
    ~CanvasHost() override;

    // New canvases of these sizes, replacing any; the shell puts them into its scroll areas,
    // which then own them as widgets.
    void createCanvases(QSize pickerSize, QSize mapSize);
    void destroyPickerCanvas();
    void destroyMapCanvas();
    MapCanvas* mapCanvas() const { return mapCanvas_; }
    PickerCanvas* pickerCanvas() const { return pickerCanvas_; }

    // A canvas under the resting pointer, in the active window, counts as entered, as if its
    // enter event had come: the window opened or became active again without one.
    void enterUnderPointer();

    // An event of MapCanvas or PickerCanvas, as the canvas reports it.
    void mapCanvasEvent(CanvasEvent kind, QPoint position);
    void pickerCanvasEvent(CanvasEvent kind, QPoint position);

    // ViewHost
    void updateMapView(const QRect& viewRect) override;
    void updatePicker(const QRect& pickerRect) override;
    void setStatusTileText(const QString& text) override;
    void setStatusTileImage(const QImage& image) override;
    void setStatusPosition(const QString& text) override;
    void ensurePickerVisible(const QRect& pickerRect) override;
    void tilesetChanged(QSize pickerSize, int tileCount) override;
    void mapResized() override;

  signals:
    // A canvas event was handled: the map may have changed, a stroke may have ended.
    void documentChanged();

  private:
    // One flag for both canvases.
    void trackPointer(CanvasEvent kind);

    Editor& editor_;
    StatusFields& status_;
    QPointer<PickerCanvas> pickerCanvas_;
    QPointer<MapCanvas> mapCanvas_;
};
