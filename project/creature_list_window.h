#pragma once

class QWidget;

// The creature list ("Zorviks editor"): its columns over an empty list. Runs over
// `mainWindow` until the user closes it; see RunListWindow.
void RunCreatureListWindow(QWidget* mainWindow);
