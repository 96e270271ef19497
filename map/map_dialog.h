#pragma once

#include "map/map_texts.h"
#include "widgets/caption_frame.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;

// What the New map and Parameters dialogs edit.
struct MapDialogValues {
    QByteArray name; // 8-bit, Latin-1
    int width = kMinMapWidth;
    int height = kMinMapHeight;
};

// The shared form of the map dialogs: name, width and height in the ranges of map_texts.h
// (12 to 255 and 8 to 255), Ok and Cancel.
// Only Ok and Cancel end it; Ok is enabled exactly while the name is not empty.
class MapDialog : public QDialog {
    Q_OBJECT
  public:
    MapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial);

    MapDialogValues values() const;
    QLineEdit* nameField() const { return name_; }
    QSpinBox* widthBox() const { return width_; }
    QSpinBox* heightBox() const { return height_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    CaptionFrame* nameFrame() const { return nameFrame_; }
    CaptionFrame* sizeFrame() const { return sizeFrame_; }

    // Runs on Ok while the window is still open.
    std::function<void(const MapDialogValues&)> onOk;

    void reject() override {} // no Escape, no close box: only Cancel ends the dialog

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void addSizeBoxes(const MapDialogValues& initial);
    void updateOk();

    CaptionFrame* nameFrame_;
    CaptionFrame* sizeFrame_;
    QLineEdit* name_;
    QSpinBox* width_;
    QSpinBox* height_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs a map dialog modally over `parent`, which is disabled meanwhile and enabled and
// activated again afterwards; `onOk` applies the result while it is open. Returns whether Ok
// was clicked.
bool RunMapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                  const std::function<void(const MapDialogValues&)>& onOk);
