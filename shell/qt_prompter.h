#pragma once

#include "shell/prompter.h"

class QString;
class QStyle;
class QWidget;

// The width a message box needs for the window manager to show `title` whole in its title bar.
int MessageBoxWidthForTitle(const QString& title, const QStyle* style);

// Message boxes and file dialogs of the toolkit, modal over `parent`. On a Yes/No question,
// Escape and the close box do nothing; on Yes/No/Cancel they answer Cancel, on an OK box OK.
class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

    void setOwnerWindow(QWidget* window) override { parent_ = window; }
    Answer message(const QString& title, const QString& text, Buttons buttons) override;
    QString openFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;
    QString saveFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;

  private:
    QWidget* parent_;
};
