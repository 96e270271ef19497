/*
 * Answers a window's drag enter, drag move and drop events from an event filter and hands other
 * events to the base class. The three kinds pass one test of path, action and accepting state, so
 * the drag cursor foretells what the drop will do. An accepted drop reaches the open callback
 * later, from the event loop.
 */
#include "shell/map_drop_target.h"

#include "map/map_drop.h"

#include <QDropEvent>
#include <QTimer>
#include <QWidget>

namespace {

// The action a drop is taken with: a copy, else a link; none for a move-only drag.
Qt::DropAction SafeAction(Qt::DropActions possible) {
    if (possible & Qt::CopyAction)
        return Qt::CopyAction;
    if (possible & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

} // namespace

MapDropTarget::MapDropTarget(QWidget& window, std::function<bool()> accepting,
                             std::function<void(const QString& path)> open)
    : QObject(&window), accepting_(std::move(accepting)), open_(std::move(open)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool MapDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The drag enter and drag move events derive from QDropEvent, so one cast serves all three.
    auto* drop = static_cast<QDropEvent*>(event);
    const Qt::DropAction action = SafeAction(drop->possibleActions());
    const QString path = drop->mimeData() ? DroppedMapPath(*drop->mimeData()) : QString();
    if (path.isEmpty() || action == Qt::IgnoreAction || (accepting_ && !accepting_())) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    // Set before accept(), which alone would keep the proposed action, possibly a move.
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop)
        QTimer::singleShot(0, this, [this, path] { open_(path); });
    return true;
}
