#include "widgets/caption_frame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

QRect CaptionFrame::captionRect() const {
    // The caption sits on the frame's top line, a little in from the left, as in the classic
    // desktop style; the frame's line runs through the middle of the caption's height.
    const QFontMetrics fm = fontMetrics();
    return QRect(6, 0, fm.horizontalAdvance(title()) + 4, fm.height());
}

void CaptionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = captionRect();
    // An etched line: styles draw a group box's frame below its own title, which would run
    // the line through the field under the caption.
    qDrawShadeRect(&painter, rect().adjusted(0, caption.height() / 2, 0, 0), palette(), true, 1);
    painter.fillRect(caption, palette().window());
    style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), title(),
                          QPalette::WindowText);
}
