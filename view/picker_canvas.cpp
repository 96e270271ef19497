#include "view/picker_canvas.h"

#include "view/editor.h"
#include "view/picker.h"

#include <QPaintEvent>
#include <QPainter>

PickerCanvas::PickerCanvas(const Editor& editor, QWidget* parent)
    : CanvasWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("PickerCanvas"));
}

void PickerCanvas::paintEvent(QPaintEvent* event) {
    // Only the exposed part is rendered, from the one tileset image; a tileset with alpha
    // shows over black.
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        painter.fillRect(rect, Qt::black);
        const QImage part = RenderShownPicker(editor_, rect);
        if (!part.isNull())
            painter.drawImage(rect.topLeft(), part);
    }
}
