/*
 * Pans and zooms a scroll area through an event filter on its canvas and its viewport. Mouse
 * events on the canvas drive the pan, and Ctrl with the wheel on the viewport drives the zoom.
 * Both end by setting the scroll bars. attach() must name the widgets first: until then, and once
 * they are deleted, events pass through untouched.
 */
#include "shell/map_navigation.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

MapNavigation::MapNavigation(std::function<int()> zoom, std::function<void(int zoom)> zoomTo,
                             QObject* parent)
    : QObject(parent), zoom_(std::move(zoom)), zoomTo_(std::move(zoomTo)) {}

QScrollArea* MapNavigation::area() const {
    // While the area is being destroyed it is no longer a QScrollArea to the meta-object system,
    // so the cast gives null even if the pointer is still set.
    return qobject_cast<QScrollArea*>(area_.data());
}

void MapNavigation::attach(QScrollArea* area, QWidget* canvas) {
    area_ = area;
    viewport_ = area ? area->viewport() : nullptr;
    canvas_ = canvas;
    // A pan or wheel count begun on the former workspace must not carry over. Filters left on
    // former widgets do no harm to the new state, since eventFilter() compares the sender with the
    // present ones.
    panning_ = false;
    notches_ = WheelNotches{};
    if (canvas)
        canvas->installEventFilter(this);
    if (area)
        area->viewport()->installEventFilter(this);
}

bool MapNavigation::eventFilter(QObject* watched, QEvent* event) {
    QScrollArea* const scroll = area();
    if (!scroll || !canvas_ || (watched != canvas_ && watched != viewport_))
        return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == canvas_ &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            mouse->button() == Qt::MiddleButton) {
            // A quick second press arrives as a double click, so it starts a pan too. Positions
            // are global because the canvas moves under the pointer as it scrolls.
            panning_ = true;
            panStart_ = global;
            scrollStart_ = QPoint(scroll->horizontalScrollBar()->value(),
                                  scroll->verticalScrollBar()->value());
            canvas_->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::MiddleButton) {
            if (panning_) {
                panning_ = false;
                canvas_->unsetCursor();
            }
            return true;
        }
        if (type == QEvent::MouseMove && panning_) {
            // The map follows the pointer: dragging to the right shows what lies to the left.
            const QPoint moved = global - panStart_;
            // Counted from the start of the drag, not from the last move, so nothing is lost at
            // the ends: from scroll 100, a pointer 30 to the right gives 70.
            scroll->horizontalScrollBar()->setValue(scrollStart_.x() - moved.x());
            scroll->verticalScrollBar()->setValue(scrollStart_.y() - moved.y());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    if (watched == viewport_ && type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return QObject::eventFilter(watched, event);
        const QPoint angle = wheel->angleDelta();
        // Counted even while a button is held; the notches completed then are dropped, not saved
        // up for later.
        const int notches = notches_.add(angle.y() != 0 ? angle.y() : angle.x());
        if (notches != 0 && QGuiApplication::mouseButtons() == Qt::NoButton)
            zoomAround(wheel->position().toPoint(), notches);
        wheel->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MapNavigation::zoomAround(QPoint viewportPos, int notches) {
    QScrollArea* const scroll = area();
    if (!scroll || !canvas_)
        return;
    const int from = zoom_();
    const int to = SteppedZoom(from, notches);
    if (to == from)
        return;
    // Taken before zoomTo_ changes the canvas. With the canvas at x -100 and the pointer at 50,
    // the pixel is 150. The widths and heights read below are those after the zoom.
    const QPoint pixel = viewportPos - canvas_->pos();
    zoomTo_(to);
    const QPoint target(ZoomedPixel(pixel.x(), from, to), ZoomedPixel(pixel.y(), from, to));
    const QSize viewport = scroll->viewport()->size();
    scroll->horizontalScrollBar()->setValue(
        ScrollKeeping(target.x(), viewportPos.x(), canvas_->width(), viewport.width()));
    scroll->verticalScrollBar()->setValue(
        ScrollKeeping(target.y(), viewportPos.y(), canvas_->height(), viewport.height()));
}
