#pragma once

#include "map/map_dialog.h"
#include "project/project_database.h"
#include "project/project_parameters_dialog.h"

#include <QString>
#include <functional>

class QWidget;

// The windows a command opens, beside the Prompter's message boxes and file dialogs, so that
// tests script them the same way. Each runs modally over `parent` and returns once it is
// closed. A new window is one more method here, implemented by QtDialogs and by the tests'
// scripted dialogs; no constructor grows a parameter for it.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The New map and Parameters dialogs: `onOk` applies the values while the dialog is still
    // open. Returns whether Ok was clicked.
    virtual bool mapDialog(QWidget* parent, const QString& title, const MapDialogValues& initial,
                           const std::function<void(const MapDialogValues&)>& onOk) = 0;
    // Project parameters: edits `settings`; Ok also writes data.ini and settings.inc in the
    // working directory. "..." asks `chooseMap` for the start map; the dialog's notices (a
    // start map refused) go to `notify`. Returns whether Ok was clicked.
    virtual bool projectParameters(QWidget* parent, ProjectSettings& settings,
                                   const MapFileChooser& chooseMap,
                                   const ProjectNotifier& notify) = 0;
    // The creature list and the attack list, until the user closes them.
    virtual void creatureList(QWidget* parent) = 0;
    virtual void attackList(QWidget* parent) = 0;
};
