#include "shell/undo_keys.h"

#include "shell/editor_shell.h"
#include "shell/main_window.h"
#include "shell/workspace.h"
#include "view/history.h"
#include "view/map_canvas.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>

namespace {

void Step(EditorShell& shell, bool redo) {
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // The position text follows as it would for a pointer move to where the pointer is.
    Workspace* workspace = shell.workspace();
    QWidget* canvas = workspace ? workspace->mapCanvas() : nullptr;
    const QPoint pointer = canvas ? canvas->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    if (redo ? RedoEdit(shell.editor(), pointer) : UndoEdit(shell.editor(), pointer))
        shell.UpdateSaveCommand();
}

} // namespace

void InstallUndoKeys(EditorShell& shell) {
    const struct {
        QKeySequence keys;
        bool redo;
    } bindings[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), false},
                    {QKeySequence(Qt::CTRL | Qt::Key_Y), true},
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true}};
    for (const auto& b : bindings) {
        auto* shortcut = new QShortcut(b.keys, shell.window());
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &shell,
                         [&shell, redo = b.redo] { Step(shell, redo); });
    }
}
