#include "view/picker_canvas.h"

#include "view/editor.h"

#include <QPaintEvent>
#include <QPainter>

PickerCanvas::PickerCanvas(const Editor& editor, QWidget* parent)
    : CanvasWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("PickerCanvas"));
}

void PickerCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::black);
    if (!editor_.pickerPicture.isNull())
        painter.drawImage(QPoint(0, 0), editor_.pickerPicture);
}
