/*
 * Decides which project folder the editor starts in and hands that folder to the host. RunLauncher
 * first tries the map's own project, then the remembered one, and otherwise loops over the folder
 * dialog, where MakeProjectIn can turn a plain folder into a project. Dialogs, memory and the
 * start itself go through LauncherHost, so the code here holds only the decisions. Paths stay
 * QByteArray throughout and are decoded only for messages, the home folder and MakeProject.
 */
#include "launcher/launcher.h"

#include "io/file_name.h"
#include "starter/new_project.h"
#include "view/view_texts.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsFolder(const QByteArray& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Adds a slash only where one is missing: "/" and "a" give "/a", "/srv" and "a" give "/srv/a". An
// empty folder gives "/a", a path at the root, so callers must rule that case out themselves.
QByteArray Join(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// realpath allocates the result when given a null buffer, so it is copied and freed here. Empty
// when the path can't be resolved.
QByteArray PhysicalPath(const QByteArray& path) {
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QByteArray WorkingDirectory() {
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means the buffer is too small, so it doubles and tries again; another error gives an
    // empty result.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QByteArray();
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

// Starts the editor; a failure is shown, since the launcher has no terminal to print it on.
int Start(LauncherHost& host, const QByteArray& folder, const QList<QByteArray>& arguments) {
    QString reason;
    if (host.StartEditor(folder, arguments, &reason))
        return 0;
    // Both values go into one arg call, so a folder name that itself contains "%2" is not filled
    // in with the reason.
    host.ShowMessage(kStartFailedTitle, QStringLiteral("The editor can't be started in \"%1\": %2")
                                            .arg(QFile::decodeName(folder), reason));
    return 1;
}

enum class Making { Made, Cancelled, Failed };

// "Make a project here": the tiles from an image the user picks, or the sample's. A refused
// image asks again; a folder where no project can be made goes back to the folder dialog.
Making MakeProjectIn(LauncherHost& host, const QByteArray& folder) {
    for (;;) {
        const int answer = host.Ask(kNewProjectTitle, NewProjectTilesText(folder),
                                    {kPickImageButton, kSampleTilesButton, kCancelButton});
        QByteArray image;
        if (answer == 0) {
            // A cancelled file dialog leads back to the question about the tiles, not out of the
            // launcher.
            image = host.ChooseImage(folder);
            if (image.isEmpty())
                continue;
        } else if (answer != 1) {
            return Making::Cancelled;
        }
        QString reason;
        if (MakeProject(DecodeFileName(folder), DecodeFileName(image), &reason))
            return Making::Made;
        host.ShowMessage(kMakeProjectFailedTitle,
                         QStringLiteral("Brindle can't make a project in \"%1\": %2")
                             .arg(QFile::decodeName(folder), reason));
        // Without an image the sample's tiles were used, so asking for another image would not
        // help: the caller offers another folder instead.
        if (image.isEmpty())
            return Making::Failed;
    }
}

} // namespace

QString NewProjectTilesText(const QByteArray& folder) {
    return QStringLiteral("The project in \"%1\" gets tiles/, map/ and data.ini (a data.ini "
                          "that is there is kept). Its tileset, tiles/tiles.bmp, is cut from an "
                          "image of 8 x 8 tiles that you pick (a grid is read left to right, "
                          "then top to bottom), or is a copy of the sample's tiles, to replace "
                          "later.")
        .arg(QFile::decodeName(folder));
}

QString NotAProjectText(const QByteArray& folder) {
    return QStringLiteral("\"%1\" holds no %2, so it is not the folder of a project. Make "
                          "a project here, or choose the folder that holds tiles/ and map/.")
        .arg(QFile::decodeName(folder), kTilesetPath);
}

bool IsProjectFolder(const QByteArray& folder) {
    struct stat info {};
    const QByteArray tileset = Join(folder, QFile::encodeName(kTilesetPath));
    // The empty check matters because Join would turn an empty folder into "/tiles/tiles.bmp" at
    // the root.
    return !folder.isEmpty() && ::stat(tileset.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray ProjectOfMap(const QByteArray& map) {
    const qsizetype slash = map.lastIndexOf('/');
    // "town.map" gives ".", and "/town.map" gives an empty string, which becomes "/" below.
    QByteArray folder = slash < 0 ? QByteArray(".") : map.left(slash);
    if (folder.isEmpty())
        folder = "/";
    // The system resolves the "..", so where the map's folder is a symbolic link, the parent is
    // that of the link's target. The folder's name is not checked: PROJECT/other/a.map counts too.
    const QByteArray project = Join(folder, "..");
    return IsProjectFolder(project) ? PhysicalPath(project) : QByteArray();
}

QByteArray AbsolutePath(const QByteArray& path) {
    if (path.startsWith('/'))
        return path;
    return Join(WorkingDirectory(), path);
}

int RunLauncher(const QList<QByteArray>& arguments, LauncherHost& host) {
    const bool choose = arguments.value(0) == kChooseOption.toLatin1();
    // A file manager may pass an empty name: that is no map.
    const QByteArray map = choose ? QByteArray() : arguments.value(0);
    QList<QByteArray> editorArguments;
    if (!map.isEmpty()) {
        const QByteArray project = ProjectOfMap(map);
        if (!project.isEmpty()) {
            // Remembered before the start, because a host that replaces this process does not come
            // back from a successful one.
            host.RememberProject(project);
            // The map is made absolute here, while the working directory is still the launcher's;
            // the host changes it before the editor reads the path.
            return Start(host, project, {AbsolutePath(map)});
        }
        // Opened in the project chosen below, whose folder the editor starts in.
        editorArguments << AbsolutePath(map);
    }
    const QByteArray last = host.RecallProject();
    // A map outside a project skips this shortcut, so the user decides which project it is opened
    // in.
    if (!choose && map.isEmpty() && IsProjectFolder(last))
        return Start(host, last, {});
    // A remembered folder that has lost its tileset still serves as the dialog's starting point.
    QByteArray start = IsFolder(last) ? last : QFile::encodeName(QDir::homePath());
    for (;;) {
        const QByteArray folder = host.ChooseProjectFolder(start);
        if (folder.isEmpty())
            return 0;
        start = folder;
        if (!IsProjectFolder(folder)) {
            // The answers are indexes into this list: 0 makes a project, 1 chooses again, anything
            // else ends the launcher.
            const int answer = host.Ask(kNotAProjectTitle, NotAProjectText(folder),
                                        {kMakeProjectButton, kChooseAgainButton, kCancelButton});
            if (answer == 1)
                continue;
            if (answer != 0)
                return 0;
            const Making made = MakeProjectIn(host, folder);
            if (made == Making::Cancelled)
                return 0;
            if (made == Making::Failed)
                continue;
        }
        host.RememberProject(folder);
        return Start(host, folder, editorArguments);
    }
}
