/*
 * Forwards each dialog request to a free function that runs the window, and returns that
 * function's result where there is one, so code that calls through the Dialogs interface needs no
 * knowledge of the windows themselves.
 */
#include "shell/qt_dialogs.h"

#include "project/attack_list_window.h"
#include "project/creature_list_window.h"

bool QtDialogs::mapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                          const std::function<void(const MapDialogValues&)>& onOk) {
    return RunMapDialog(parent, title, initial, onOk);
}

bool QtDialogs::projectParameters(QWidget* parent, ProjectSettings& settings,
                                  const MapFileChooser& chooseMap, const ProjectNotifier& notify) {
    return RunProjectParametersDialog(parent, settings, chooseMap, QString(), notify);
}

void QtDialogs::creatureList(QWidget* parent) {
    RunCreatureListWindow(parent);
}

void QtDialogs::attackList(QWidget* parent) {
    RunAttackListWindow(parent);
}
