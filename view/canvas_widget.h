#pragma once

#include "view/canvas_event.h"

#include <QWidget>

// A plain drawing surface without border that reports enter, leave, move, left and right
// button down and up, and a left click after each left button up, with positions relative
// to itself (also outside it while a button is held).
class CanvasWidget : public QWidget {
    Q_OBJECT
  public:
    explicit CanvasWidget(QWidget* parent = nullptr);

  signals:
    void canvasEvent(CanvasEvent kind, QPoint position);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
