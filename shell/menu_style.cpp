/*
 * Draws menu items in two passes when their menu has checkable items. The base style first paints
 * background and text from a copy of the option that has no icon or check but a wider icon column.
 * The check mark and the icon are then painted into the room this leaves. Size calculation widens
 * the option in the same way, so the measured item fits what is drawn. Other controls, and
 * separators, go straight to the base style.
 */
#include "shell/menu_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>
#include <algorithm>

namespace {

constexpr int kItemIndent = 4;  // from the item's left edge to the check column
constexpr int kCheckWidth = 20; // the check column
constexpr int kIconColumn = 22; // the icon column that follows it

// True for uncheckable items of such a menu as well, so that icons and texts line up down the
// menu. A null item, from an option of another type, gives false.
bool NeedsCheckColumn(const QStyleOptionMenuItem* item) {
    return item && item->menuHasCheckableItems &&
           item->menuItemType != QStyleOptionMenuItem::Separator;
}

// The same item with room for the check column before its icon: the base style then places
// the text after both.
QStyleOptionMenuItem Widened(const QStyleOptionMenuItem& item) {
    QStyleOptionMenuItem copy(item);
    // An icon width of 16 becomes 22 + 20 = 42, and one of 30 becomes 50.
    copy.maxIconWidth = std::max(item.maxIconWidth, kIconColumn) + kCheckWidth;
    return copy;
}

void DrawCheckMark(QPainter& painter, const QRect& column, const QColor& colour) {
    const QRectF box = QRectF(column).adjusted(4, 0, -4, 0);
    // The smaller of the two limits keeps the mark square and inside the item: a column 20 wide
    // and 24 high gives min(12, 18) = 12, while a height of 14 gives 8.
    const qreal side = std::min(box.width(), qreal(column.height()) - 6);
    // QRect::center() is a whole pixel, hence the added half: for rows 0 to 20 it gives 10, and
    // the true middle is 10.5.
    const QRectF mark(box.center().x() - side / 2, column.center().y() - side / 2 + 0.5, side,
                      side);
    QPainterPath tick;
    tick.moveTo(mark.left(), mark.top() + side * 0.55);
    tick.lineTo(mark.left() + side * 0.38, mark.bottom() - side * 0.08);
    tick.lineTo(mark.right(), mark.top() + side * 0.1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    painter.restore();
}

} // namespace

QRect MenuCheckStyle::checkColumn(const QRect& itemRect) {
    return QRect(itemRect.x() + kItemIndent, itemRect.y(), kCheckWidth, itemRect.height());
}

void MenuCheckStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !NeedsCheckColumn(item)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Background and text from the base style, without its own check or icon drawing.
    QStyleOptionMenuItem plain = Widened(*item);
    plain.icon = QIcon();
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    QProxyStyle::drawControl(element, &plain, painter, widget);

    const bool enabled = item->state & State_Enabled;
    // A disabled item under the pointer counts as not selected, so its mark keeps the disabled
    // text colour instead of the highlighted one.
    const bool selected = (item->state & State_Selected) && enabled;
    const QRect check = checkColumn(item->rect);
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
        DrawCheckMark(*painter, check,
                      item->palette.color(group, selected ? QPalette::HighlightedText
                                                          : QPalette::WindowText));
    }
    if (!item->icon.isNull()) {
        const int extent = pixelMetric(PM_SmallIconSize, option, widget);
        const QIcon::Mode mode = !enabled   ? QIcon::Disabled
                                 : selected ? QIcon::Active
                                            : QIcon::Normal;
        const QPixmap pixmap =
            item->icon.pixmap(QSize(extent, extent), painter->device()->devicePixelRatio(), mode);
        // QRect::right() is the last pixel inside, so the icon column starts one further: for an
        // item at x 0 the check column covers 4 to 23 and the icon column 24 to 45.
        const QRect column(check.right() + 1, item->rect.y(), kIconColumn, item->rect.height());
        QRect target(QPoint(0, 0), QSize(extent, extent));
        target.moveCenter(column.center());
        painter->drawPixmap(target, pixmap);
    }
}

QSize MenuCheckStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Must use the same test and widening as drawControl(), or the text would be shifted without
    // the item growing to hold it.
    if (type == CT_MenuItem && NeedsCheckColumn(item)) {
        const QStyleOptionMenuItem widened = Widened(*item);
        return QProxyStyle::sizeFromContents(type, &widened, size, widget);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
