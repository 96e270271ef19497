#pragma once

class EditorShell;

// Ctrl+Z undoes the last map edit, Ctrl+Y and Ctrl+Shift+Z redo it, wherever the keyboard
// focus is in the main window; the menus and toolbar stay as they are. While a mouse button
// is held the keys do nothing.
void InstallUndoKeys(EditorShell& shell);
