#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `act` on the first visible top-level widget named `name` as soon as it shows, from
// inside the event loop of whatever is running then (a dialog's or a window's own loop).
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(widget);
                return;
            }
        }
    });
    timer->start();
}

// Runs `act` on the next modal window that appears, once it is shown, from inside its loop.
inline void WhenModalShown(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// Waits a little for `window` to become the active window; returns whether it is.
inline bool BecomesActive(QWidget* window) {
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QTest::qWait(5);
    return QApplication::activeWindow() == window;
}
