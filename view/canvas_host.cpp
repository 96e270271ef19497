/*
 * Carries events and repaints between the two canvases and the editor. A canvas's signal first
 * updates the pointer flag, then goes to the map or picker handler, and the shell hears of it
 * through documentChanged. In the other direction, the view's calls become repaints, resizes and
 * scrolling, or pass straight on to the status fields. Either canvas may be absent, so these calls
 * check its QPointer first.
 */
#include "view/canvas_host.h"

#include "view/canvas_accessible.h"
#include "view/map_canvas.h"
#include "view/picker.h"
#include "view/picker_canvas.h"
#include "view/render.h"
#include "view/tools.h"

#include <QApplication>
#include <QCursor>
#include <QScrollArea>

CanvasHost::CanvasHost(Editor& editor, StatusFields& status) : editor_(editor), status_(status) {}

CanvasHost::~CanvasHost() {
    destroyPickerCanvas();
    destroyMapCanvas();
}

void CanvasHost::createCanvases(QSize pickerSize, QSize mapSize) {
    destroyPickerCanvas();
    destroyMapCanvas();
    pickerCanvas_ = new PickerCanvas(editor_);
    pickerCanvas_->resize(pickerSize);
    mapCanvas_ = new MapCanvas(editor_);
    mapCanvas_->resize(mapSize);
    connect(pickerCanvas_, &CanvasWidget::canvasEvent, this, &CanvasHost::pickerCanvasEvent);
    connect(mapCanvas_, &CanvasWidget::canvasEvent, this, &CanvasHost::mapCanvasEvent);
}

// The QPointer turns null when its widget dies, here or along with a parent that owns it, so a
// repeated call deletes nothing.
void CanvasHost::destroyPickerCanvas() {
    delete pickerCanvas_;
}

void CanvasHost::destroyMapCanvas() {
    delete mapCanvas_;
}

void CanvasHost::trackPointer(CanvasEvent kind) {
    if (kind == CanvasEvent::Enter)
        editor_.state.mouseInside = true;
    else if (kind == CanvasEvent::Leave)
        editor_.state.mouseInside = false;
}

void CanvasHost::enterUnderPointer() {
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (!under || !under->isActiveWindow())
        return;
    if (under == mapCanvas_.data() || under == pickerCanvas_.data()) {
        editor_.state.mouseInside = true;
        ForgetShownPosition(editor_);
    }
}

void CanvasHost::mapCanvasEvent(CanvasEvent kind, QPoint position) {
    trackPointer(kind);
    // A move inside the cell already shown changed nothing the shell follows.
    if (HandleMapCanvasEvent(editor_, kind, position))
        emit documentChanged();
}

// Unlike the map's handler, this one reports every event to the shell, moves included.
void CanvasHost::pickerCanvasEvent(CanvasEvent kind, QPoint position) {
    trackPointer(kind);
    HandlePickerEvent(editor_, kind, position);
    emit documentChanged();
}

void CanvasHost::updateMapView(const QRect& viewRect) {
    if (mapCanvas_)
        mapCanvas_->markChanged(viewRect);
}

void CanvasHost::updatePicker(const QRect& pickerRect) {
    if (pickerCanvas_) {
        pickerCanvas_->update(pickerRect);
        // The tile is read from the editor, not from the rectangle, so boxTile must be set before
        // the repaint is asked for. Several repaints for one move announce it once.
        AnnouncePickerTile(pickerCanvas_);
    }
}

void CanvasHost::setStatusTileText(const QString& text) {
    status_.setStatusTileText(text);
}

void CanvasHost::setStatusTileImage(const QImage& image) {
    status_.setStatusTileImage(image);
}

void CanvasHost::setStatusPosition(const QString& text) {
    status_.setStatusPosition(text);
}

void CanvasHost::ensurePickerVisible(const QRect& pickerRect) {
    if (!pickerCanvas_ || pickerRect.isEmpty())
        return;
    // The canvas sits in the viewport of the shell's scroll area.
    QWidget* viewport = pickerCanvas_->parentWidget();
    auto* area = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!area)
        return;
    // The whole box when the area is tall enough; the scroll bar moves only when it must.
    const QPoint centre = pickerRect.center();
    // ensureVisible takes a point and margins, so the box is given as its centre and half its
    // size. For a box of 24 pixels from 0, centre 11 and margin 13 reach from -2 to 24, which
    // covers 0 to 23.
    area->ensureVisible(centre.x(), centre.y(), pickerRect.width() / 2 + 1,
                        pickerRect.height() / 2 + 1);
}

void CanvasHost::tilesetChanged(QSize pickerSize, int tileCount) {
    if (pickerCanvas_)
        pickerCanvas_->resize(pickerSize);
    status_.fitTileField(tileCount);
}

// The size comes from the document and the zoom, so both must hold their new values before this
// call.
void CanvasHost::mapResized() {
    if (mapCanvas_)
        mapCanvas_->resize(MapCanvasSize(editor_.doc, editor_.state.zoom));
}
