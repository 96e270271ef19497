#include "widgets/owned_window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Ends an event loop when the watched window is hidden; not when the window manager only
// minimizes it, which leaves it visible to the toolkit.
class QuitOnHide : public QObject {
  public:
    explicit QuitOnHide(QEventLoop& loop) : loop_(loop) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible())
            loop_.quit();
        return false;
    }

  private:
    QEventLoop& loop_;
};

} // namespace

void CentreOverOwner(QWidget& window, const QWidget* owner) {
    const QWidget* top = owner ? owner->window() : nullptr;
    QScreen* screen = top ? top->screen() : QGuiApplication::primaryScreen();
    const QRect limits = screen ? screen->geometry() : QRect();
    QRect client;
    int frameLeft = 0, frameTop = 0;
    if (top) {
        client = top->geometry();
        const QRect frame = top->frameGeometry();
        frameLeft = client.left() - frame.left();
        frameTop = client.top() - frame.top();
    } else if (screen) {
        client = screen->availableGeometry();
    }
    const QSize size = window.size();
    const int x = client.left() + (client.width() - size.width()) / 2;
    const int y = client.top() + (client.height() - size.height()) / 2;
    // The client area's position: the window manager puts the frame around it.
    window.setGeometry(
        QRect(QPoint(std::max(x, limits.left() + frameLeft), std::max(y, limits.top() + frameTop)),
              size));
}

void ReactivateBelow(QWidget* owner) {
    QWidget* below = QApplication::activeModalWidget();
    if (!below)
        below = owner ? owner->window() : nullptr;
    if (below && below->isVisible())
        below->activateWindow();
}

OwnedModal::OwnedModal(QWidget* owner, QWidget& window) : owner_(owner), window_(window) {
    CentreOverOwner(window_, owner_);
    if (owner_)
        owner_->setEnabled(false);
    // Disabling a widget disables the windows it owns: this one must stay usable.
    window_.setEnabled(true);
}

OwnedModal::~OwnedModal() {
    window_.hide();
    if (!owner_)
        return;
    owner_->setEnabled(true);
    ReactivateBelow(owner_);
}

void OwnedModal::runUntilClosed() {
    QEventLoop loop;
    QuitOnHide quitOnHide(loop);
    window_.installEventFilter(&quitOnHide);
    window_.show();
    if (window_.isVisible())
        loop.exec();
    window_.removeEventFilter(&quitOnHide);
}
