/*
 * Builds the window's menus and toolbar from the command tables and turns a chosen entry into a
 * signal carrying the command's id. Two maps from id to action are filled while the bars are
 * built; the setters look the actions up there, so a state set before then reaches nothing. Close
 * requests, resizing and activation are passed on as signals too. The opening position comes from
 * a free function of the screen, the client size and the frame.
 */
#include "shell/main_window.h"

#include "shell/menu_style.h"
#include "shell/shell_texts.h"
#include "widgets/icons.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenuBar>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QToolBar>
#include <QWindow>

MainWindow::MainWindow() {
    setWindowTitle(kMainWindowTitle);
    setWindowIcon(ProgramIcon());
    workArea_ = new QWidget(this);
    workArea_->setObjectName(QStringLiteral("WorkArea"));
    setCentralWidget(workArea_);
}

QMargins MainWindow::awaitFrameMargins(int timeoutMs) {
    QWindow* handle = windowHandle();
    if (!handle)
        return QMargins();
    // A window manager frames a new window a few milliseconds after it was mapped.
    const QDeadlineTimer deadline(timeoutMs);
    // A window that never gets a frame keeps null margins, so it costs the whole timeout.
    while (handle->frameMargins().isNull() && !deadline.hasExpired()) {
        // User input stays queued during the wait, so no click or key can start a command in the
        // middle of it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(2);
    }
    return handle->frameMargins();
}

void MainWindow::placeOnScreen(QRect available) {
    if (available.isNull()) {
        QScreen* s = screen();
        if (!s)
            return;
        available = s->availableGeometry();
    }
    const QMargins frame = awaitFrameMargins(300);
    // setGeometry takes the client area without the frame, which is what OpeningGeometry gives
    // back.
    setGeometry(OpeningGeometry(available, size(), frame));
}

void MainWindow::buildMenuBar() {
    QMenuBar* bar = menuBar();
    // A visible check mark beside the Grid item's icon.
    auto* menuStyle = new MenuCheckStyle(QStyleFactory::create(style()->name()));
    // QWidget::setStyle takes no ownership; as the window's child, the one style shared by the
    // menus is deleted with it.
    menuStyle->setParent(this);
    for (const MenuInfo& menuInfo : Menus()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(menuInfo.title));
        menu->setStyle(menuStyle);
        for (const BarEntry& entry : menuInfo.items) {
            if (entry == kSeparator) {
                menu->addSeparator();
                continue;
            }
            const CommandId id = *entry;
            const CommandInfo& info = FindCommand(id);
            QAction* action = menu->addAction(LoadIcon(QString::fromLatin1(info.icon)),
                                              QString::fromLatin1(info.label));
            action->setIconVisibleInMenu(true);
            // Only Grid carries a check mark.
            action->setCheckable(id == CommandId::Grid);
            action->setEnabled(info.enabledAtStartUp);
            connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
            menuActions_[id] = action;
        }
    }
}

void MainWindow::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    for (const BarEntry& entry : ToolbarLayout()) {
        if (entry == kSeparator) {
            toolBar_->addSeparator();
            continue;
        }
        const CommandId id = *entry;
        const CommandInfo& info = FindCommand(id);
        QAction* action = new QAction(LoadIcon(QString::fromLatin1(info.icon)),
                                      QString::fromLatin1(info.label), toolBar_);
        action->setToolTip(QString::fromLatin1(info.label));
        action->setCheckable(info.button == ButtonKind::Toggle);
        action->setEnabled(info.enabledAtStartUp);
        // A toggle button's click flips it first; the command comes after.
        connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
        toolBar_->addAction(action);
        toolbarActions_[id] = action;
    }
}

void MainWindow::SetCommandEnabled(CommandId id, bool enabled) {
    if (QAction* a = menuAction(id))
        a->setEnabled(enabled);
    if (QAction* a = toolbarAction(id))
        a->setEnabled(enabled);
}

// setChecked emits toggled but not triggered, the signal the commands hang on, so code can set a
// button here without running its command.
void MainWindow::SetCommandPressed(CommandId id, bool pressed) {
    if (QAction* a = toolbarAction(id); a && a->isCheckable())
        a->setChecked(pressed);
    if (id == CommandId::Grid)
        if (QAction* a = menuAction(id))
            a->setChecked(pressed);
}

void MainWindow::PressOneOf(std::span<const CommandId> group, std::optional<CommandId> pressed) {
    // An empty `pressed` equals no id, so the whole group is released.
    for (CommandId id : group)
        SetCommandPressed(id, id == pressed);
}

QAction* MainWindow::menuAction(CommandId id) const {
    auto it = menuActions_.find(id);
    return it == menuActions_.end() ? nullptr : it->second;
}

QAction* MainWindow::toolbarAction(CommandId id) const {
    auto it = toolbarActions_.find(id);
    return it == toolbarActions_.end() ? nullptr : it->second;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        event->accept();
        return;
    }
    // An ignored close event leaves the window open; a close goes through only after allowClose.
    event->ignore();
    emit closeRequested();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    emit windowResized();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The event comes on losing the activation as well; only gaining it is signalled.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        emit windowActivated();
}

// Each axis is decided by itself, on the size with the frame. An 800 x 500 client with a frame of
// 4 left, right and below and 30 on top is 808 x 534; on a 1920 x 1080 screen at 0, 0 the frame
// goes to 556, 273 and the client area to 560, 303.
QRect OpeningGeometry(const QRect& screen, QSize client, QMargins frame) {
    const int framedWidth = client.width() + frame.left() + frame.right();
    const int framedHeight = client.height() + frame.top() + frame.bottom();
    QRect framed;
    if (framedWidth > screen.width()) {
        // setLeft moves the left edge and keeps the right one, so the width has to be set after
        // it.
        framed.setLeft(screen.left());
        framed.setWidth(screen.width());
    } else {
        framed.setLeft(screen.left() + (screen.width() - framedWidth) / 2);
        framed.setWidth(framedWidth);
    }
    // Here the client area shrinks: with the same frame on a screen 480 high, the frame takes all
    // 480 and the client keeps 446.
    if (framedHeight > screen.height()) {
        framed.setTop(screen.top());
        framed.setHeight(screen.height());
    } else {
        framed.setTop(screen.top() + (screen.height() - framedHeight) / 2);
        framed.setHeight(framedHeight);
    }
    // Back to the client rectangle inside the frame.
    return framed.marginsRemoved(frame);
}
