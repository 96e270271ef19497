#pragma once

#include "shell/prompter.h"

class QWidget;

// Message boxes and file dialogs of the toolkit, modal over `parent`.
class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& title, const QString& text, Buttons buttons) override;
    QString openFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;
    QString saveFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;

  private:
    QWidget* parent_;
};
