#include "shell/position_field.h"

#include "shell/position_field_accessible.h"

#include <QAccessible>
#include <QPainter>
#include <QTextLine>
#include <algorithm>

PositionField::PositionField(QWidget* parent) : QWidget(parent) {
    InstallPositionFieldAccessibility();
    // Every pixel is painted here: the bar and the window are never painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PositionField::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    laidOut_ = false;
    // Told with the paint that shows it: many texts within a frame make one announcement.
    announce_ = announce_ || AssistiveClientListening();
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
    glyphs_ = layout_->glyphRuns();
    laidOut_ = true;
}

const QTextLayout* PositionField::laidOutText() {
    if (text_.isEmpty())
        return nullptr;
    if (!laidOut_)
        layOut();
    return &*layout_;
}

QRect PositionField::characterRect(int offset) {
    const QTextLayout* layout = laidOutText();
    if (!layout || offset < 0 || offset >= text_.size() || layout->lineCount() == 0)
        return QRect();
    const QTextLine line = layout->lineAt(0);
    const qreal left = line.cursorToX(offset);
    const qreal right = line.cursorToX(offset + 1);
    return QRectF(left, textTop(), right - left, lineHeight_).toAlignedRect();
}

int PositionField::offsetAt(QPoint point) {
    const QTextLayout* layout = laidOutText();
    if (!layout || layout->lineCount() == 0 || !rect().contains(point))
        return -1;
    const QTextLine line = layout->lineAt(0);
    if (point.x() >= line.naturalTextWidth())
        return -1;
    // The character whose cell holds the point, not the nearest caret place.
    const int caret = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
    return std::clamp(caret, 0, int(text_.size()) - 1);
}

void PositionField::paintEvent(QPaintEvent*) {
    if (announce_) {
        announce_ = false;
        if (QAccessible::isActive()) {
            QAccessibleEvent named(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
    }
    QPainter painter(this);
    // The window's background, lined up with the window as the window paints it.
    painter.setBrushOrigin(-mapTo(window(), QPoint(0, 0)));
    painter.fillRect(rect(), palette().brush(QPalette::Window));
    if (!laidOutText())
        return;
    // Centred in height, unrounded, as a label places its line; in the colours of the
    // window's state (disabled while a dialog runs over it, inactive behind another window).
    const QPalette& colours = palette();
    painter.setPen(QPen(colours.brush(QPalette::WindowText), 1));
    const QPointF origin(0, textTop());
    for (const QGlyphRun& run : glyphs_)
        painter.drawGlyphRun(origin, run);
}
