#include "shell/qt_prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString RunFileDialog(QWidget* parent, const QString& title, const QString& startFolder,
                      const FileFilter& filter, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, QDir::current().absoluteFilePath(startFolder));
    dialog.setAcceptMode(mode);
    // Open accepts a typed name that does not exist: the caller reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter.label);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

Answer QtPrompter::message(const QString& title, const QString& text, Buttons buttons) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent_);
    QPushButton* ok = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    if (buttons == Buttons::Ok) {
        ok = box.addButton(QMessageBox::Ok);
    } else {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        if (buttons == Buttons::YesNoCancel)
            cancel = box.addButton(QMessageBox::Cancel);
    }
    // Plain buttons, as the box itself has no icon.
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes && yes)
        return Answer::Yes;
    if (clicked == no && no)
        return Answer::No;
    if (clicked == ok && ok)
        return Answer::Ok;
    // Closing the box by Escape counts as its last choice.
    if (cancel)
        return Answer::Cancel;
    return no ? Answer::No : Answer::Ok;
}

QString QtPrompter::openFile(const QString& title, const QString& startFolder,
                             const FileFilter& filter) {
    return RunFileDialog(parent_, title, startFolder, filter, QFileDialog::AcceptOpen);
}

QString QtPrompter::saveFile(const QString& title, const QString& startFolder,
                             const FileFilter& filter) {
    return RunFileDialog(parent_, title, startFolder, filter, QFileDialog::AcceptSave);
}
