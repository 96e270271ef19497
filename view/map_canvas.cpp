#include "view/map_canvas.h"

#include "view/render.h"

#include <QPaintEvent>
#include <QPainter>

MapCanvas::MapCanvas(const Editor& editor, QWidget* parent)
    : CanvasWidget(parent), editor_(editor), release_(new QTimer(this)) {
    setObjectName(QStringLiteral("MapCanvas"));
    release_->setSingleShot(true);
    release_->setTimerType(Qt::CoarseTimer);
    connect(release_, &QTimer::timeout, this, &MapCanvas::releaseWhenIdle);
}

void MapCanvas::releaseWhenIdle() {
    // One wake a period at most while paints come: the timer is armed again for the rest.
    const qint64 idle = lastPaint_.isValid() ? lastPaint_.elapsed() : kKeepBufferMs;
    if (idle < kKeepBufferMs) {
        release_->start(int(kKeepBufferMs - idle));
        return;
    }
    buffer_ = QImage();
}

void MapCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) {
        const QSize need = rect.size();
        if (buffer_.width() < need.width() || buffer_.height() < need.height()) {
            // Grown, never shrunk: the exposed parts lie within the viewport. The old one goes
            // first, so that the two are never held at once.
            const QSize size = need.expandedTo(buffer_.size());
            buffer_ = QImage();
            buffer_ = QImage(size, QImage::Format_RGB32);
        }
        const QRect drawn = RenderShownViewInto(buffer_, editor_, rect);
        if (drawn != rect)
            painter.fillRect(rect, Qt::black);
        if (!drawn.isEmpty())
            painter.drawImage(drawn.topLeft(), buffer_, QRect(QPoint(0, 0), drawn.size()));
    }
    lastPaint_.start();
    if (!release_->isActive() && !buffer_.isNull())
        release_->start(kKeepBufferMs);
}
