#pragma once

#include <functional>

class QWidget;

// Ctrl+Z undoes the last map edit, Ctrl+Y and Ctrl+Shift+Z redo it, wherever the keyboard
// focus is in `window`; the menus and toolbar stay as they are. Each press calls `step` with
// false to undo and true to redo, unless a mouse button is held: then the keys do nothing.
void InstallUndoKeys(QWidget& window, const std::function<void(bool redo)>& step);
