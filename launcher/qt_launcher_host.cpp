/*
 * Carries out the launcher's requests with Qt dialogs, the settings file and execv. LauncherMain
 * builds the host from the editor's path and the settings path, then runs the launcher on the raw
 * arguments. Each dialog method calls EnsureApplication first, while recalling a project and
 * starting the editor need no application object. StartEditor changes this process's folder and
 * then replaces its program, so code after execv runs only on failure.
 */
#include "launcher/qt_launcher_host.h"

#include "launcher/remembered_project.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Descriptors the launcher holds (its display connection among them) end with it, instead
// of being handed to the editor.
void CloseDescriptorsOnExec() {
    // Where /proc can't be read, nothing is marked and the editor inherits the open descriptors.
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        // Descriptors 0 to 2 stay open for the editor; "." and ".." are skipped too, since atoi
        // makes them 0. The rest are marked rather than closed, so the display connection still
        // works for a message if execv fails.
        if (fd > 2 && fd != own)
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(fds);
}

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QtLauncherHost::QtLauncherHost(QByteArray editor, QString settingsFile)
    : editor_(std::move(editor)), settingsFile_(std::move(settingsFile)) {}

QtLauncherHost::~QtLauncherHost() = default;

void QtLauncherHost::EnsureApplication() {
    // One application object serves all later dialogs. It keeps references to argc_ and argv_,
    // which are declared before it in the class and so outlive it.
    if (!QCoreApplication::instance())
        application_ = std::make_unique<QApplication>(argc_, argv_);
}

QByteArray QtLauncherHost::ChooseProjectFolder(const QByteArray& start) {
    EnsureApplication();
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, kChooseProjectTitle, QFile::decodeName(start), QFileDialog::ShowDirsOnly);
    return QFile::encodeName(folder);
}

void QtLauncherHost::ShowMessage(const QString& title, const QString& text) {
    EnsureApplication();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.exec();
}

int QtLauncherHost::Ask(const QString& title, const QString& text, const QStringList& buttons) {
    EnsureApplication();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton);
    QList<QAbstractButton*> added;
    // The list keeps the caller's order, whatever order the desktop's style shows the buttons in.
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole
                                                                   : QMessageBox::AcceptRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(added.value(0)));
    box.setEscapeButton(added.value(buttons.size() - 1));
    box.exec();
    const qsizetype index = added.indexOf(box.clickedButton());
    // A box closed without one of these buttons counts as the last one: with three buttons, 2.
    return int(index < 0 ? buttons.size() - 1 : index);
}

QByteArray QtLauncherHost::ChooseImage(const QByteArray& start) {
    EnsureApplication();
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // For the formats png and bmp the filter reads "Images (*.png *.bmp);;All files (*)".
    const QString filter = QStringLiteral("Images (%1);;All files (*)").arg(patterns.join(' '));
    return QFile::encodeName(
        QFileDialog::getOpenFileName(nullptr, kChooseImageTitle, QFile::decodeName(start), filter));
}

QByteArray QtLauncherHost::RecallProject() {
    return ReadRememberedProject(settingsFile_);
}

void QtLauncherHost::RememberProject(const QByteArray& folder) {
    // Not remembered is no reason not to start: the next start asks again.
    WriteRememberedProject(settingsFile_, folder);
}

bool QtLauncherHost::StartEditor(const QByteArray& folder, const QList<QByteArray>& arguments,
                                 QString* error) {
    if (::chdir(folder.constData()) != 0) {
        *error = Reason(errno);
        return false;
    }
    // The list owns the bytes that argv points into, so it must stay alive and unchanged until
    // execv. The editor's path comes first, as its argv[0].
    QList<QByteArray> strings = {editor_};
    strings << arguments;
    std::vector<char*> argv;
    for (QByteArray& s : strings)
        argv.push_back(s.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    CloseDescriptorsOnExec();
    ::execv(editor_.constData(), argv.data());
    *error = QStringLiteral("%1: %2").arg(QFile::decodeName(editor_), Reason(errno));
    return false;
}

QString LauncherSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/brindle/launcher.conf");
}

QByteArray EditorBesideLauncher(const char* argv0) {
    // The launcher's own file, as the system knows it; else the name it was started by.
    QByteArray self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), size_t(self.size()));
    // readlink adds no terminating zero and cuts a long path without an error, so a result that
    // fills the whole buffer is not used.
    if (length > 0 && length < self.size())
        self.truncate(length);
    else
        self = argv0;
    const qsizetype slash = self.lastIndexOf('/');
    // "/usr/libexec/brindle/brindle-launcher" gives "/usr/libexec/brindle/../../bin/brindle",
    // which is /usr/bin/brindle.
    return (slash < 0 ? QByteArray(".") : self.left(slash)) + "/../../bin/brindle";
}

int LauncherMain(int argc, char** argv) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    QtLauncherHost host(EditorBesideLauncher(argv[0]), LauncherSettingsPath());
    return RunLauncher(arguments, host);
}
