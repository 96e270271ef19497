#include "view/map_canvas.h"

#include "view/render.h"

#include <QPaintEvent>
#include <QPainter>

MapCanvas::MapCanvas(const Editor& editor, QWidget* parent)
    : CanvasWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("MapCanvas"));
}

void MapCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : event->region()) {
        const QImage part = RenderShownView(editor_, rect);
        if (part.isNull()) {
            painter.fillRect(rect, Qt::black);
            continue;
        }
        const QRect drawn(rect.topLeft(), part.size());
        if (drawn != rect)
            painter.fillRect(rect, Qt::black);
        painter.drawImage(rect.topLeft(), part);
    }
}
