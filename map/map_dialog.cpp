#include "map/map_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionComplex>
#include <QValidator>
#include <limits>
#include <qdrawutil.h>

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
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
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

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {}

QRect CaptionFrame::captionRect() const {
    // The caption sits on the frame's top line, a little in from the left, as in the classic
    // desktop style; the frame's line runs through the middle of the caption's height.
    const QFontMetrics fm = fontMetrics();
    return QRect(6, 0, fm.horizontalAdvance(caption_) + 4, fm.height());
}

void CaptionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = captionRect();
    // An etched line: styles that draw group box frames offset them below their own title,
    // which would run the line through the field under the caption.
    qDrawShadeRect(&painter, rect().adjusted(0, caption.height() / 2, 0, 0), palette(), true, 1);
    painter.fillRect(caption, palette().window());
    style()->drawItemText(&painter, caption, Qt::AlignCenter, palette(), isEnabled(), caption_,
                          QPalette::WindowText);
}

MapDialog::MapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setFixedSize(204, 104);
    setModal(true);
    if (parent)
        centreOver(parent->window());

    nameFrame_ = new CaptionFrame(QStringLiteral("Name :"), this);
    nameFrame_->setGeometry(1, 1, 202, 38);
    name_ = new QLineEdit(this);
    name_->setGeometry(6, 16, 192, 20);
    // A name is never shortened: no length limit beyond what a string can hold.
    name_->setMaxLength(std::numeric_limits<int>::max());
    name_->setValidator(new Latin1Validator(name_));
    name_->setText(QString::fromLatin1(initial.name));

    auto* spinStyle = new NarrowSpinBoxStyle();
    spinStyle->setParent(this);
    sizeFrame_ = new CaptionFrame(QStringLiteral("Dimensions :"), this);
    sizeFrame_->setGeometry(1, 40, 202, 38);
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

void MapDialog::centreOver(const QWidget* owner) {
    // Client centre on the owner's client centre. The frame, which the window manager adds
    // as it does to the owner's, must not start left of or above the screen's origin.
    const QRect client = owner->geometry();
    const QRect frame = owner->frameGeometry();
    const int left = client.left() - frame.left(), top = client.top() - frame.top();
    const int x = client.left() + (client.width() - width()) / 2;
    const int y = client.top() + (client.height() - height()) / 2;
    setGeometry(QRect(QPoint(std::max(x, left), std::max(y, top)), size()));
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
