/*
 * Turns one list of key sequences into shortcuts on a window, each passing its command to the same
 * callback.
 */
#include "shell/command_keys.h"

#include <QShortcut>
#include <QWidget>

const std::vector<CommandKey>& CommandKeys() {
    using enum CommandId;
    static const std::vector<CommandKey> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), New},
        {QKeySequence(Qt::CTRL | Qt::Key_O), Open},
        {QKeySequence(Qt::CTRL | Qt::Key_S), Save},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), SaveAs},
        {QKeySequence(Qt::CTRL | Qt::Key_E), Export},
        {QKeySequence(Qt::CTRL | Qt::Key_W), Close},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), Quit},
        {QKeySequence(Qt::Key_P), Pen},
        {QKeySequence(Qt::Key_R), Square},
        {QKeySequence(Qt::Key_F), Fill},
        {QKeySequence(Qt::Key_1), Zoom1},
        {QKeySequence(Qt::Key_2), Zoom2},
        {QKeySequence(Qt::Key_3), Zoom3},
        {QKeySequence(Qt::Key_G), Grid},
    };
    return keys;
}

void InstallCommandKeys(QWidget& window, const std::function<void(CommandId)>& choose) {
    for (const CommandKey& key : CommandKeys()) {
        // The window owns the shortcut; a second call on the same window would make the keys
        // ambiguous, and activated would not fire.
        auto* shortcut = new QShortcut(key.keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        // Holding G down must not flip the grid again and again.
        shortcut->setAutoRepeat(false);
        // The copy of choose outlives this call, so whatever it refers to must last as long as the
        // window.
        QObject::connect(shortcut, &QShortcut::activated, &window,
                         [choose, id = key.id] { choose(id); });
    }
}
