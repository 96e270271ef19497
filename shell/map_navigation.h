#pragma once

#include "view/zoom.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QScrollArea;
class QWidget;

// Moving about the map view by hand: a middle-button drag on the map pans it, and Ctrl with
// the wheel steps the zoom through 1, 2 and 3, keeping the cell under the pointer where it is
// on the screen. The zoom goes through `zoomTo`, which does what the Zoom commands do (the
// canvas's size, the pressed button, the view). No zoom while a mouse button is held.
class MapNavigation : public QObject {
    Q_OBJECT
  public:
    MapNavigation(std::function<int()> zoom, std::function<void(int zoom)> zoomTo,
                  QObject* parent = nullptr);

    // The map area and canvas of the workspace just opened.
    void attach(QScrollArea* area, QWidget* canvas);
    bool panning() const { return panning_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The zoom `notches` steps away, with the point at `viewportPos` (in the area's viewport)
    // kept where it is.
    void zoomAround(QPoint viewportPos, int notches);

    // The area while it is whole: its widgets still send events while they are deleted.
    QScrollArea* area() const;

    std::function<int()> zoom_;
    std::function<void(int)> zoomTo_;
    QPointer<QWidget> area_;
    QPointer<QWidget> viewport_;
    QPointer<QWidget> canvas_;
    WheelNotches notches_;
    bool panning_ = false;
    QPoint panStart_;    // the pointer on the screen when the middle button went down
    QPoint scrollStart_; // the scroll bars then
};
