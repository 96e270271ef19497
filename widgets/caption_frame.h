#pragma once

#include <QGroupBox>
#include <QString>

// A frame with a caption on its top line, as the dialogs group their fields ("Name :",
// "Dimensions :", "New game settings"). It is a group box to assistive technology: the
// caption is its name and its role is that of a group.
class CaptionFrame : public QGroupBox {
    Q_OBJECT
  public:
    CaptionFrame(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return title(); }
    // Where the caption is drawn, in the frame's coordinates.
    QRect captionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
