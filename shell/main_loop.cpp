/*
 * Runs a nested event loop kept on run's stack and ends it from a zero timer, after handling what
 * is queued by then.
 */
#include "shell/main_loop.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

void MainLoop::run() {
    if (quitRequested_)
        return;
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

void MainLoop::quitWhenIdle() {
    quitRequested_ = true;
    // A quit already on its way covers this request too; no second timer is started.
    if (leaving_)
        return;
    leaving_ = true;
    // Quitting takes effect once no event is waiting: everything queued is handled first.
    QTimer::singleShot(0, this, [this] {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            for (int i = 0; i < 100000 && dispatcher->processEvents(QEventLoop::AllEvents); ++i) {
            }
        leaving_ = false;
        if (loop_)
            loop_->quit();
    });
}
