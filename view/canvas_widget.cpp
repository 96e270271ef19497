/*
 * Turns Qt's mouse callbacks into one canvasEvent signal, so that a listener handles just a kind
 * and a position. The widget keeps no state of its own between events, and buttons other than left
 * and right are not reported.
 */
#include "view/canvas_widget.h"

#include <QMouseEvent>

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
    // Qt does not clear the background before a paint, so a subclass must cover the whole exposed
    // region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void CanvasWidget::enterEvent(QEnterEvent* event) {
    emit canvasEvent(CanvasEvent::Enter, event->position().toPoint());
}

void CanvasWidget::leaveEvent(QEvent*) {
    // A leave event carries no position, so the cursor's is used.
    emit canvasEvent(CanvasEvent::Leave, mapFromGlobal(QCursor::pos()));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    emit canvasEvent(CanvasEvent::Move, event->position().toPoint());
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit canvasEvent(CanvasEvent::LeftDown, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        emit canvasEvent(CanvasEvent::RightDown, event->position().toPoint());
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        emit canvasEvent(CanvasEvent::LeftUp, p);
        emit canvasEvent(CanvasEvent::LeftClick, p);
    } else if (event->button() == Qt::RightButton) {
        emit canvasEvent(CanvasEvent::RightUp, p);
    }
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second press in quick succession is still a button down.
    mousePressEvent(event);
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    // The scroll area scrolls; the tools see an event of no interest.
    emit canvasEvent(CanvasEvent::Other, event->position().toPoint());
    // Lets the event go on to the parent.
    event->ignore();
}
