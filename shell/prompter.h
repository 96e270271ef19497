#pragma once

#include <QString>

class QWidget;

// Every message box and file dialog of the editor goes through this interface, so that
// tests can answer them from a script and read back what was shown.
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

// One file-dialog filter: the label shown ("Map (*.map)") and its pattern ("*.map").
struct FileFilter {
    QString label;
    QString pattern;
};

class Prompter {
  public:
    virtual ~Prompter() = default;
    // The window the boxes and dialogs are modal over, and active again after: the main
    // window, told once it is open.
    virtual void setOwnerWindow(QWidget* window) = 0;
    // A message box without icon offering exactly the given buttons.
    virtual Answer message(const QString& title, const QString& text, Buttons buttons) = 0;
    // File dialogs: startFolder is relative to the working directory ("" for the working
    // directory itself). They add no extension, ask nothing about replacing and never change
    // the working directory. An empty result means the user cancelled.
    virtual QString openFile(const QString& title, const QString& startFolder,
                             const FileFilter& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& startFolder,
                             const FileFilter& filter) = 0;
};

// The message box for failures: a single OK button.
inline void Notify(Prompter& prompter, const QString& title, const QString& text) {
    prompter.message(title, text, Buttons::Ok);
}
