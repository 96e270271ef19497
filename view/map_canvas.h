#pragma once

#include "view/canvas_widget.h"

#include <QImage>

struct Editor;

// Shows the map view as the last refresh left it, painting only the exposed region. Every
// paint renders into one image of the largest part painted so far (at most the viewport),
// which is kept for the next: no image is made for a paint.
class MapCanvas : public CanvasWidget {
    Q_OBJECT
  public:
    MapCanvas(const Editor& editor, QWidget* parent = nullptr);
    // The image the paints render into.
    const QImage& renderBuffer() const { return buffer_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const Editor& editor_;
    QImage buffer_;
};
