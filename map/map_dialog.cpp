/*
 * Builds the fixed-size map form and runs it modally. The name field's changes drive the Ok
 * button, and a click on Ok reads the fields through values(), hands them to onOk and only then
 * ends the dialog. Closing the window is ignored, so the two button handlers call done()
 * themselves. RunMapDialog sets onOk before exec(), since the click handler looks it up while the
 * dialog runs.
 */
#include "map/map_dialog.h"

#include "widgets/arrow_strip_style.h"
#include "widgets/owned_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <limits>

namespace {

// Names are stored as 8-bit bytes: only characters Latin-1 can hold are accepted.
class Latin1Validator : public QValidator {
  public:
    using QValidator::QValidator;
    // Invalid makes the line edit refuse the typed or pasted change as a whole. Empty text passes
    // here; updateOk() deals with it.
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() == 0 || c.unicode() > 0xff)
                return Invalid;
        return Acceptable;
    }
};

} // namespace

MapDialog::MapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setFixedSize(204, 104);
    setModal(true);

    nameFrame_ = new CaptionFrame(QStringLiteral("Name :"), this);
    nameFrame_->setGeometry(1, 1, 202, 38);
    name_ = new QLineEdit(this);
    name_->setGeometry(6, 16, 192, 20);
    // A name is never shortened: no length limit beyond what a string can hold.
    name_->setMaxLength(std::numeric_limits<int>::max());
    name_->setValidator(new Latin1Validator(name_));
    name_->setText(QString::fromLatin1(initial.name));

    addSizeBoxes(initial);

    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    ok_->setGeometry(1, 80, 100, 24);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(102, 80, 100, 24);
    // Without auto-default, Enter in a field clicks neither button.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    connect(name_, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (onOk)
            onOk(values());
        done(QDialog::Accepted);
    });
    // done() is called directly because reject() is overridden to do nothing.
    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The initial text was set before textChanged was connected, so the button's first state is
    // set here.
    updateOk();
}

// The Dimensions frame with the width and height boxes, which are only 40 pixels wide.
void MapDialog::addSizeBoxes(const MapDialogValues& initial) {
    // setStyle() takes no ownership: the dialog, as parent, frees the one style that both boxes
    // share.
    auto* spinStyle = new ArrowStripStyle();
    spinStyle->setParent(this);
    sizeFrame_ = new CaptionFrame(QStringLiteral("Dimensions :"), this);
    sizeFrame_->setGeometry(1, 40, 202, 38);
    auto* widthLabel = new QLabel(QStringLiteral("Width : "), this);
    widthLabel->setGeometry(6, 57, 42, 13);
    width_ = new QSpinBox(this);
    width_->setGeometry(51, 54, 40, 20);
    width_->setStyle(spinStyle);
    // The range must precede the value, which is clamped to it: under a spin box's default 0 to
    // 99, a width of 200 would become 99.
    width_->setRange(kMinMapWidth, kMaxMapWidth);
    width_->setValue(initial.width);
    auto* heightLabel = new QLabel(QStringLiteral("Height : "), this);
    heightLabel->setGeometry(96, 57, 42, 13);
    height_ = new QSpinBox(this);
    height_->setGeometry(141, 54, 40, 20);
    height_->setStyle(spinStyle);
    height_->setRange(kMinMapHeight, kMaxMapHeight);
    height_->setValue(initial.height);
}

MapDialogValues MapDialog::values() const {
    // interpretText: a typed value counts only when it is a whole number in range.
    width_->interpretText();
    height_->interpretText();
    return MapDialogValues{name_->text().toLatin1(), width_->value(), height_->value()};
}

void MapDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void MapDialog::updateOk() {
    ok_->setEnabled(!name_->text().isEmpty());
}

bool RunMapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                  const std::function<void(const MapDialogValues&)>& onOk) {
    MapDialog dialog(parent, title, initial);
    dialog.onOk = onOk;
    // Declared after the dialog, so it is destroyed first, while the dialog it refers to still
    // exists.
    const OwnedModal modal(parent, dialog);
    return dialog.exec() == QDialog::Accepted;
}
