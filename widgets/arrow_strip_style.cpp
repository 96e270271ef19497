/*
 * Places a spin box's arrows one above the other at its right edge and leaves other controls and
 * parts to the base style.
 */
#include "widgets/arrow_strip_style.h"

#include <QStyleOptionComplex>

QRect ArrowStripStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl sub, const QWidget* widget) const {
    if (control != CC_SpinBox)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = option->rect;
    const int strip = r.height() / 2;
    const int half = r.height() / 2;
    switch (sub) {
    case SC_SpinBoxUp:
        return QRect(r.right() - strip, r.top() + 1, strip, half - 1);
    case SC_SpinBoxDown:
        // Takes the odd row: at height 21, up covers rows 1 to 9 and down rows 10 to 19.
        return QRect(r.right() - strip, r.top() + half, strip, r.height() - half - 1);
    case SC_SpinBoxEditField:
        // The width makes the field end just before the strip's first column.
        return QRect(r.left() + 2, r.top() + 2, r.width() - strip - 3, r.height() - 4);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}
