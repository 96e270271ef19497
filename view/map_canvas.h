#pragma once

#include "view/canvas_widget.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>

struct Editor;

// Shows the map view as the last refresh left it, painting only the exposed region. Every
// paint renders into one image of the largest part painted so far (at most the viewport),
// which is kept for the next: no image is made for a paint. Once no paint has come for
// kKeepBufferMs the image is let go, so that an editor at rest does not hold it.
//
// It also paces its window's paints: the window paints what changed at most once in
// kFrameMs, about a display frame, so that pointer moves that come faster share one paint,
// which shows all of them.
class MapCanvas : public CanvasWidget {
    Q_OBJECT
  public:
    MapCanvas(const Editor& editor, QWidget* parent = nullptr);
    const Editor& editor() const { return editor_; }
    ~MapCanvas() override;
    // The image the paints render into.
    const QImage& renderBuffer() const { return buffer_; }
    // Marks a part of the view changed, to be painted with the window's next paint. The
    // first mark after a paint goes to the toolkit at once, so that a paint comes; the ones
    // after it are merged here into at most kMarks rectangles and handed over just before
    // that paint. The toolkit's own region of many rectangles costs more for each mark than
    // the few pixels it would save when a drag marks a thousand cells in a frame.
    void markChanged(const QRect& viewRect);
    // The rectangles held for the next paint.
    int heldMarks() const { return markCount_; }

    static constexpr int kKeepBufferMs = 1000;
    static constexpr int kMarks = 8;
    static constexpr int kFrameMs = 16;
    // 0 paints after every event (the benchmark of a paint per move sets it).
    void setPaintInterval(int ms) { paintIntervalMs_ = ms; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void releaseWhenIdle();
    void handOverMarks();
    // Whether the window's update request is held back until the frame ends.
    bool holdBackPaint();
    // Starts watching the window's update requests; a paint held back for another window goes
    // to it at once.
    void watch(QWidget* window);

    const Editor& editor_;
    QImage buffer_;
    QElapsedTimer lastPaint_;
    QTimer* release_ = nullptr;
    // Whether a paint is on its way since the last hand-over, and the marks it must show.
    bool paintComing_ = false;
    QRect handed_; // the mark that brings the paint, given to the toolkit when it was made
    QRect marks_[kMarks];
    int markCount_ = 0;
    // The window whose update requests hand the marks over, and are paced.
    QPointer<QWidget> watchedWindow_;
    QElapsedTimer sinceLastPaint_; // since the window last painted
    QTimer* frameTimer_ = nullptr; // delivers a paint held back within a frame
    bool frameEnded_ = false;
    int paintIntervalMs_ = kFrameMs;
};
