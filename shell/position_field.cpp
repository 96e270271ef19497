#include "shell/position_field.h"

#include <QPainter>
#include <QTextLine>

PositionField::PositionField(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here: the bar and the window are never painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PositionField::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    laidOut_ = false;
    // Only the field's own rectangle: the toolkit merges the marks made before the next
    // paint, which shows the last text.
    update();
}

void PositionField::changeEvent(QEvent* event) {
    // A new font needs a new layout; new colours (the window disabled or inactive) only a
    // repaint, which the toolkit asks for itself.
    if (event->type() == QEvent::FontChange)
        laidOut_ = false;
    QWidget::changeEvent(event);
}

void PositionField::layOut() {
    // One line as the toolkit lays out a label's plain text: line breaks become blanks, tabs
    // stop every eight widths of an "x", rounded to a whole pixel.
    QString shown = text_;
    for (QChar& c : shown)
        if (c == u'\n' || c == u'\r')
            c = u' ';
    const QFontMetricsF metrics(font(), this);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(qRound(8 * metrics.horizontalAdvance(QLatin1Char('x'))));
    // The font as it is drawn on this field, as a painter of the field holds it.
    layout_.emplace(shown, font(), this);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    lineHeight_ = 0;
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        lineHeight_ = line.ascent() + line.descent();
    }
    layout_->endLayout();
    laidOut_ = true;
}

void PositionField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window's background, lined up with the window as the window paints it.
    painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    painter.fillRect(rect(), palette().brush(QPalette::Window));
    if (text_.isEmpty())
        return;
    if (!laidOut_)
        layOut();
    // Centred in height, unrounded, as a label places its line; in the colours of the
    // window's state (disabled while a dialog runs over it, inactive behind another window).
    const qreal top = (height() - lineHeight_) / 2;
    const QPalette& colours = palette();
    painter.setPen(QPen(colours.brush(QPalette::WindowText), 1));
    layout_->draw(&painter, QPointF(0, top));
}
