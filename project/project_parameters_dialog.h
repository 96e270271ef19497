#pragma once

#include "project/project_database.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Shows the open-file dialog for the start map: title, start folder relative to the working
// directory ("map"), filter label ("Map (*.map)") and pattern ("*.map"). Returns the chosen
// path, or an empty text when cancelled.
using MapFileChooser =
    std::function<QString(const QString& title, const QString& startFolder,
                          const QString& filterLabel, const QString& filterPattern)>;

// Shows a notice over the dialog: a single OK button, the title and the text.
using ProjectNotifier = std::function<void(const QString& title, const QString& text)>;

// The notice's title when a chosen start map is refused.
inline const QString kProjectParametersTitle = QStringLiteral("Project parameters");

// The Project parameters dialog: the start map (chosen with "..."), position, offset and
// facing direction. Only Ok and Cancel end it; Ok is enabled exactly while the map field is
// not empty. A chosen map whose file name data.ini can't store (StartMapNameProblem) is
// refused through `notify` and leaves the field as it was. Every control has an objectName.
class ProjectParametersDialog : public QDialog {
    Q_OBJECT
  public:
    ProjectParametersDialog(QWidget* owner, const ProjectSettings& initial,
                            MapFileChooser mapChooser, ProjectNotifier notify = {});

    // The settings the controls show.
    ProjectSettings values() const;

    void reject() override {} // no Escape, no close box: only Cancel ends the dialog

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The controls, made in their tab order.
    QPushButton* addMapField(const ProjectSettings& initial);
    void addPositionBoxes(const ProjectSettings& initial);
    void addDirectionList(const ProjectSettings& initial);
    QPushButton* addButtons();
    void chooseMap();
    void updateOk();

    MapFileChooser chooseMap_;
    ProjectNotifier notify_;
    QLineEdit* map_;
    QSpinBox* x_;
    QSpinBox* y_;
    QSpinBox* offsetX_;
    QSpinBox* offsetY_;
    QComboBox* direction_;
    QPushButton* ok_;
};

// Runs the dialog over `mainWindow`, which is disabled meanwhile and enabled and activated
// again afterwards. On Ok the settings are stored into `settings`, the group "Project" of
// data.ini and settings.inc, both in `folder` (the working directory when empty); their
// failures are silent. `notify` shows the dialog's own notices. Returns whether Ok was pressed.
bool RunProjectParametersDialog(QWidget* mainWindow, ProjectSettings& settings,
                                const MapFileChooser& chooseMap, const QString& folder = QString(),
                                const ProjectNotifier& notify = {});
