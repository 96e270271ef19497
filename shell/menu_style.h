#pragma once

#include <QProxyStyle>

// Menus whose items show both an icon and, for a checkable item, a check mark beside it.
// Many styles show a checked item with an icon only as a sunken frame around the icon, which
// is easy to miss; here every item of a menu with a checkable item gets a check column left
// of its icon, and the check mark is drawn there.
class MenuCheckStyle : public QProxyStyle {
    Q_OBJECT
  public:
    using QProxyStyle::QProxyStyle;

    // The check column, left of the icon column (pixels from the item's left edge).
    static QRect checkColumn(const QRect& itemRect);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};
