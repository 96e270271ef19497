#include "map/map_dialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComplex>
#include <QValidator>

namespace {

// Names are stored as 8-bit bytes: only characters Latin-1 can hold are accepted.
class Latin1Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (c.unicode() == 0 || c.unicode() > 0xff)
                return Invalid;
        return Acceptable;
    }
};

// The size boxes are only 40 pixels wide: their arrows take a strip on the right half as
// wide as the box is high, and the number gets the rest.
class NarrowSpinBoxStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl sub, const QWidget* widget) const override {
        if (control != CC_SpinBox)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = option->rect;
        const int strip = r.height() / 2;
        const int half = r.height() / 2;
        switch (sub) {
        case SC_SpinBoxUp:
            return QRect(r.right() - strip, r.top() + 1, strip, half - 1);
        case SC_SpinBoxDown:
            return QRect(r.right() - strip, r.top() + half, strip, r.height() - half - 1);
        case SC_SpinBoxEditField:
            return QRect(r.left() + 2, r.top() + 2, r.width() - strip - 3, r.height() - 4);
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }
};

} // namespace

MapDialog::MapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setFixedSize(204, 104);
    setModal(true);

    auto* nameFrame = new QGroupBox(QStringLiteral("Name :"), this);
    nameFrame->setGeometry(1, 1, 202, 38);
    name_ = new QLineEdit(this);
    name_->setGeometry(6, 16, 192, 20);
    name_->setValidator(new Latin1Validator(name_));
    name_->setText(QString::fromLatin1(initial.name));

    auto* spinStyle = new NarrowSpinBoxStyle();
    spinStyle->setParent(this);
    auto* sizeFrame = new QGroupBox(QStringLiteral("Dimensions :"), this);
    sizeFrame->setGeometry(1, 40, 202, 38);
    auto* widthLabel = new QLabel(QStringLiteral("Width : "), this);
    widthLabel->setGeometry(6, 57, 42, 13);
    width_ = new QSpinBox(this);
    width_->setGeometry(51, 54, 40, 20);
    width_->setStyle(spinStyle);
    width_->setRange(kMinMapWidth, kMaxMapWidth);
    width_->setValue(initial.width);
    auto* heightLabel = new QLabel(QStringLiteral("Height : "), this);
    heightLabel->setGeometry(96, 57, 42, 13);
    height_ = new QSpinBox(this);
    height_->setGeometry(141, 54, 40, 20);
    height_->setStyle(spinStyle);
    height_->setRange(kMinMapHeight, kMaxMapHeight);
    height_->setValue(initial.height);

    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    ok_->setGeometry(1, 80, 100, 24);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(102, 80, 100, 24);
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    connect(name_, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (onOk)
            onOk(values());
        done(QDialog::Accepted);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    updateOk();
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
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (parent) {
        parent->activateWindow();
    }
    return accepted;
}
