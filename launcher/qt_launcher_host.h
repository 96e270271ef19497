#pragma once

#include "launcher/launcher.h"

#include <QApplication>
#include <memory>

// The launcher on the desktop: Qt's folder and file dialogs and message boxes, the remembered
// project in the launcher's own settings file (launcher/remembered_project.h), and the editor
// started in place of the launcher. The application object is made only when a dialog is shown, so
// a map opened in a project starts the editor at once.
class QtLauncherHost : public LauncherHost {
  public:
    // `editor` is the editor's program file; `settingsFile` holds the remembered project.
    QtLauncherHost(QByteArray editor, QString settingsFile);
    ~QtLauncherHost() override;

    QByteArray ChooseProjectFolder(const QByteArray& start) override;
    void ShowMessage(const QString& title, const QString& text) override;
    int Ask(const QString& title, const QString& text, const QStringList& buttons) override;
    // Offers the images Qt reads (PNG, BMP, GIF, ...), and any file.
    QByteArray ChooseImage(const QByteArray& start) override;
    QByteArray RecallProject() override;
    void RememberProject(const QByteArray& folder) override;
    // Replaces the launcher's process by the editor's (execv), so every byte of the
    // arguments reaches it; returns only on failure.
    bool StartEditor(const QByteArray& folder, const QList<QByteArray>& arguments,
                     QString* error) override;

  private:
    void EnsureApplication();

    QByteArray editor_;
    QString settingsFile_;
    int argc_ = 1;
    char name_[sizeof "brindle-launcher"] = "brindle-launcher";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// The launcher's settings file: brindle/launcher.conf in the user's configuration folder
// ($XDG_CONFIG_HOME, by default ~/.config). The editor itself keeps no configuration.
QString LauncherSettingsPath();

// The editor installed beside the launcher: PREFIX/bin/brindle for PREFIX/libexec/brindle/.
QByteArray EditorBesideLauncher(const char* argv0);

// main(): the launcher with the desktop's host. The arguments are taken as bytes, before Qt
// could read any of them as its own options.
int LauncherMain(int argc, char** argv);
