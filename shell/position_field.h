#pragma once

#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <optional>

// The status bar's position field: the map's name and the cell under the pointer. It shows
// its text as a label of the bar would (the bar's font, left-aligned and centred in height,
// tabs expanded, the colours of the window's state), but a new text costs only a repaint of
// the field's own rectangle, which the main window paints with the map at its next frame: it
// never lays out anything again, and nothing is painted behind it. The text is laid out once
// when it is first painted, and its glyph runs (the glyphs and their places) are kept for the
// paints that follow, which only draw them.
//
// To assistive technology it is a label whose name and text are what it shows
// (shell/position_field_accessible.h). A new text is announced with the paint that shows it,
// so at most once a frame, and only while an assistive client listens.
class PositionField : public QWidget {
    Q_OBJECT
  public:
    explicit PositionField(QWidget* parent = nullptr);

    // Shows `text` from the next paint on; the same text again does nothing.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Where the character at `offset` of the text is drawn, in the field's coordinates (empty
    // outside the text), and the offset of the character under `point`, or -1.
    QRect characterRect(int offset);
    int offsetAt(QPoint point);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void layOut();
    // The laid-out line, laid out now when it is not; null without a text.
    const QTextLayout* laidOutText();
    // The text's top edge in the field.
    qreal textTop() const { return (height() - lineHeight_) / 2; }

    QString text_;
    std::optional<QTextLayout> layout_;
    QList<QGlyphRun> glyphs_; // the laid-out line's glyph runs, drawn at each paint
    bool laidOut_ = false;    // layout_ holds text_ in the present font
    qreal lineHeight_ = 0;    // the laid-out line's ascent and descent
    bool announce_ = false;   // a new text for assistive technology, told at the next paint
};
