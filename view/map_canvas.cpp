#include "view/map_canvas.h"

#include "view/render.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace {

// An image whose pixels are a mapping of their own, outside the heap: when it goes, all of its
// memory goes back to the system, whatever the allocator does with the blocks around it.
QImage MappedImage(QSize size) {
#if defined(Q_OS_UNIX) && defined(MAP_ANONYMOUS)
    const qsizetype line = qsizetype(size.width()) * 4;
    const size_t bytes = size_t(line) * size_t(size.height());
    if (bytes > 0) {
        void* pixels =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pixels != MAP_FAILED) {
            // The mapping's start and length travel to the release, which the image calls
            // when its last copy goes.
            struct Mapping {
                static void release(void* info) {
                    auto* mapping = static_cast<std::pair<void*, size_t>*>(info);
                    munmap(mapping->first, mapping->second);
                    delete mapping;
                }
            };
            auto* mapping = new std::pair<void*, size_t>(pixels, bytes);
            return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), line,
                          QImage::Format_RGB32, &Mapping::release, mapping);
        }
    }
#endif
    return QImage(size, QImage::Format_RGB32);
}

} // namespace

MapCanvas::MapCanvas(const Editor& editor, QWidget* parent)
    : CanvasWidget(parent), editor_(editor), release_(new QTimer(this)),
      frameTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("MapCanvas"));
    release_->setSingleShot(true);
    release_->setTimerType(Qt::CoarseTimer);
    connect(release_, &QTimer::timeout, this, &MapCanvas::releaseWhenIdle);
    frameTimer_->setSingleShot(true);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        if (!watchedWindow_)
            return;
        frameEnded_ = true;
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(watchedWindow_, &paint);
        frameEnded_ = false;
    });
}

MapCanvas::~MapCanvas() {
    watch(nullptr);
}

void MapCanvas::watch(QWidget* window) {
    if (window == watchedWindow_)
        return;
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        // The window waits for the paint held back: it gets it now, without the pacing.
        if (frameTimer_->isActive())
            QCoreApplication::postEvent(watchedWindow_, new QEvent(QEvent::UpdateRequest));
    }
    frameTimer_->stop();
    sinceLastPaint_.invalidate();
    watchedWindow_ = window;
    if (window)
        window->installEventFilter(this);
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
            // Made at the size of the part of the canvas its viewport shows, whatever part is
            // painted first, so that one image serves every paint until the viewport grows;
            // grown, never shrunk. The old one goes first, so that the two are never held at
            // once.
            const QWidget* viewport = parentWidget();
            const QSize shown = viewport ? viewport->size().boundedTo(size()) : size();
            const QSize made = need.expandedTo(buffer_.size()).expandedTo(shown);
            buffer_ = QImage();
            buffer_ = MappedImage(made);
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
    // A paint that came before the window's update request (an expose, say) showed what
    // the toolkit had; what is still held goes to it now, for the paint after this one.
    handed_ = QRect();
    paintComing_ = markCount_ > 0;
    handOverMarks();
}

namespace {

qint64 Area(const QRect& r) {
    return qint64(r.width()) * r.height();
}

} // namespace

void MapCanvas::markChanged(const QRect& viewRect) {
    const QRect r = viewRect.normalized();
    if (r.isEmpty())
        return;
    if (!paintComing_) {
        // The toolkit's region is small now, and this mark is what brings the paint.
        watch(window());
        update(r);
        handed_ = r;
        paintComing_ = true;
        return;
    }
    if (handed_.contains(r))
        return;
    // A piece that adds little beyond a held one joins it: the pieces of a frame lie close
    // together as a rule (a cell and the cursor box, the next cell along a stroke). When all
    // places are taken, the piece joins the one it grows least.
    const qint64 own = Area(r);
    int best = 0;
    qint64 bestWaste = -1;
    for (int i = 0; i < markCount_; ++i) {
        QRect& mark = marks_[i];
        if (mark.contains(r))
            return;
        const QRect joined = mark | r;
        const qint64 waste = Area(joined) - Area(mark) - own;
        if (waste <= std::max<qint64>(own / 2, 64)) {
            mark = joined;
            return;
        }
        if (bestWaste < 0 || waste < bestWaste) {
            bestWaste = waste;
            best = i;
        }
    }
    if (markCount_ < kMarks)
        marks_[markCount_++] = r;
    else
        marks_[best] |= r;
}

void MapCanvas::handOverMarks() {
    for (int i = 0; i < markCount_; ++i)
        update(marks_[i]);
    markCount_ = 0;
}

bool MapCanvas::holdBackPaint() {
    // An update request paints and flushes everything the window's widgets marked changed.
    // Within a frame of the last paint it is held back until the frame ends; the widgets stay
    // marked meanwhile, so that paint shows every change since. The held paint is delivered by
    // the timer, which is the only one that runs, and only then: an idle window never wakes.
    if (frameTimer_->isActive())
        return true;
    const qint64 elapsed = sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : paintIntervalMs_;
    if (elapsed < paintIntervalMs_ && !frameEnded_) {
        frameTimer_->start(int(paintIntervalMs_ - elapsed));
        return true;
    }
    sinceLastPaint_.start();
    return false;
}

bool MapCanvas::eventFilter(QObject* watched, QEvent* event) {
    // The window's update request paints what its widgets marked: the held marks join it
    // first. A request the window holds back until its frame ends takes them too; the marks
    // after it are held for the request that ends the frame.
    if (watched == watchedWindow_ && event->type() == QEvent::UpdateRequest) {
        handOverMarks();
        if (holdBackPaint())
            return true;
    }
    return CanvasWidget::eventFilter(watched, event);
}