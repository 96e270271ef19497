/*
 * Binds Ctrl+Z to undo, and Ctrl+Y and Ctrl+Shift+Z to redo, through one callback that is told the
 * direction.
 */
#include "shell/undo_keys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void InstallUndoKeys(QWidget& window, const std::function<void(bool redo)>& step) {
    const struct {
        QKeySequence keys;
        bool redo;
    } bindings[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), false},
                    {QKeySequence(Qt::CTRL | Qt::Key_Y), true},
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true}};
    for (const auto& b : bindings) {
        auto* shortcut = new QShortcut(b.keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        // The callback is copied, since the reference may be gone when a key is pressed. Keys
        // pressed while a mouse button is held do nothing.
        QObject::connect(shortcut, &QShortcut::activated, &window, [step, redo = b.redo] {
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                step(redo);
        });
    }
}
