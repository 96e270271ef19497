#pragma once

#include "view/canvas_widget.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

struct Editor;

// Shows the map view as the last refresh left it, painting only the exposed region. Every
// paint renders into one image of the largest part painted so far (at most the viewport),
// which is kept for the next: no image is made for a paint. Once no paint has come for
// kKeepBufferMs the image is let go, so that an editor at rest does not hold it.
class MapCanvas : public CanvasWidget {
    Q_OBJECT
  public:
    MapCanvas(const Editor& editor, QWidget* parent = nullptr);
    // The image the paints render into.
    const QImage& renderBuffer() const { return buffer_; }

    static constexpr int kKeepBufferMs = 1000;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void releaseWhenIdle();

    const Editor& editor_;
    QImage buffer_;
    QElapsedTimer lastPaint_;
    QTimer* release_ = nullptr;
};
