#include "shell/qt_prompter.h"

#include "widgets/owned_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

namespace {

// A message box whose question offers Yes and No only: there is no answer that Escape or the
// close box could stand for (taken as No, Escape at "Current map isn't saved. Do it now ?"
// threw the work away), so both do nothing and the box waits for a button. With Cancel among
// the buttons, both answer Cancel, as the toolkit's box does.
class QuestionBox : public QMessageBox {
  public:
    QuestionBox(const QString& title, const QString& text, QWidget* parent, bool escapable)
        : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent),
          escapable_(escapable) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!escapable_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!escapable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

  private:
    const bool escapable_;
};

QString RunFileDialog(QWidget* parent, const QString& title, const QString& startFolder,
                      const FileFilter& filter, QFileDialog::AcceptMode mode) {
    // A start folder that does not exist leaves the dialog in the working directory: given
    // as it is, its name would stand in the file name field as the file to open.
    const QString folder = QDir::current().absoluteFilePath(startFolder);
    QFileDialog dialog(parent, title, QFileInfo(folder).isDir() ? folder : QDir::currentPath());
    dialog.setAcceptMode(mode);
    // Open accepts a typed name that does not exist: the caller reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter.label);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDefaultSuffix(QString());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    ReactivateBelow(parent);
    if (!accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

int MessageBoxWidthForTitle(const QString& title, const QStyle* style) {
    // Window managers draw titles in a bold face of about the system font's size (which the
    // menus keep), with an icon before and up to three buttons after it.
    QFont font = QApplication::font("QMenu");
    font.setBold(true);
    const int bar = std::max(20, style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * bar + 16;
}

Answer QtPrompter::message(const QString& title, const QString& text, Buttons buttons) {
    QuestionBox box(title, text, parent_, buttons != Buttons::YesNo);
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
    // As wide as the title needs: a box only as wide as a short text gets its title cut.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxWidthForTitle(title, box.style()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    ReactivateBelow(parent_);
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes && yes)
        return Answer::Yes;
    if (clicked == no && no)
        return Answer::No;
    if (clicked == ok && ok)
        return Answer::Ok;
    // Escape and the close box answer Cancel where there is one.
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
