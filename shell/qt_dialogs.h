/*
 * Implements the Dialogs interface without any state of its own: parent, values and callbacks come
 * with each call, so one object can serve many calls.
 */
#pragma once

#include "shell/dialogs.h"

// The editor's real dialog windows.
class QtDialogs : public Dialogs {
  public:
    bool mapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                   const std::function<void(const MapDialogValues&)>& onOk) override;
    bool projectParameters(QWidget* parent, ProjectSettings& settings,
                           const MapFileChooser& chooseMap, const ProjectNotifier& notify) override;
    void creatureList(QWidget* parent) override;
    void attackList(QWidget* parent) override;
};
