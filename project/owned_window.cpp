/*
 * Centres a window over its owner and, independently, keeps an owner disabled for the lifetime of
 * an object. Both accept a null owner.
 */
#include "project/owned_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void CentreOnOwner(QWidget& window, const QWidget* owner) {
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area =
        owner ? owner->frameGeometry() : (screen ? screen->availableGeometry() : QRect(0, 0, 0, 0));
    const QRect limits = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    const QSize size = window.size();
    // An owner at x = 100, 800 wide, puts a 500 wide window at 100 + 150 = 250. A window wider
    // than its owner gets a negative offset, which the screen's left edge limits.
    const int x = std::max(limits.left(), area.left() + (area.width() - size.width()) / 2);
    const int y = std::max(limits.top(), area.top() + (area.height() - size.height()) / 2);
    window.move(x, y);
}

OwnerDisabled::OwnerDisabled(QWidget* owner, QWidget& window) : owner_(owner) {
    if (owner_)
        owner_->setEnabled(false);
    // Disabling a widget disables the windows it owns: this one must stay usable.
    window.setEnabled(true);
}

OwnerDisabled::~OwnerDisabled() {
    if (!owner_)
        return;
    owner_->setEnabled(true);
    owner_->activateWindow();
}
