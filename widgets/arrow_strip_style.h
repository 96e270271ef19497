#pragma once

#include <QProxyStyle>

// The spin boxes of the dialogs are narrow: their up and down arrows take a strip on the
// right half as wide as the box is high, and the number gets the rest.
class ArrowStripStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
};
