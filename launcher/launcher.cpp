/*
 * Picks the project folder the editor is started in and passes it the map, if one was given. A map
 * lying in a project decides the folder by itself; otherwise a dialog repeats until a project
 * folder is chosen or the user cancels. Both ways remember the folder and end in the same start
 * step, whose result is the exit code. Dialogs, messages, memory and the start itself go through
 * the host, while the checks here ask the file system directly.
 */
#include "launcher/launcher.h"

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

QByteArray Join(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray PhysicalPath(const QByteArray& path) {
    // With a null buffer realpath allocates the result, which must be freed here. It fails when a
    // component of the path doesn't exist, and the empty result stands for that.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return QByteArray();
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

QByteArray WorkingDirectory() {
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means that the path is longer than the buffer, so the buffer doubles and the call is
    // repeated; any other error gives an empty result.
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
    host.ShowMessage(kStartFailedTitle, QStringLiteral("The editor can't be started in \"%1\": %2")
                                            .arg(QFile::decodeName(folder), reason));
    return 1;
}

} // namespace

QString NotAProjectText(const QByteArray& folder) {
    return QStringLiteral("\"%1\" holds no %2, so it is not the folder of a project. Choose "
                          "the folder that holds tiles/ and map/.")
        .arg(QFile::decodeName(folder), kTilesetPath);
}

bool IsProjectFolder(const QByteArray& folder) {
    struct stat info {};
    const QByteArray tileset = Join(folder, QFile::encodeName(kTilesetPath));
    return !folder.isEmpty() && ::stat(tileset.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray ProjectOfMap(const QByteArray& map) {
    const qsizetype slash = map.lastIndexOf('/');
    // A bare "a.map" lies in ".", and "/a.map" leaves an empty text that must become "/".
    QByteArray folder = slash < 0 ? QByteArray(".") : map.left(slash);
    if (folder.isEmpty())
        folder = "/";
    // The ".." is left to the system to resolve, not cut from the text: "map/a.map" gives
    // "map/..", and a map folder that is a symbolic link leads to the parent of its target.
    const QByteArray project = Join(folder, "..");
    return IsProjectFolder(project) ? PhysicalPath(project) : QByteArray();
}

QByteArray AbsolutePath(const QByteArray& path) {
    if (path.startsWith('/'))
        return path;
    return Join(WorkingDirectory(), path);
}

int RunLauncher(const QList<QByteArray>& arguments, LauncherHost& host) {
    // A file manager may pass an empty name: that is no map.
    const QByteArray map = arguments.value(0);
    QList<QByteArray> editorArguments;
    if (!map.isEmpty()) {
        const QByteArray project = ProjectOfMap(map);
        if (!project.isEmpty()) {
            host.RememberProject(project);
            // The map's path is made absolute because the editor runs in the project folder, where
            // a relative path would name another file.
            return Start(host, project, {AbsolutePath(map)});
        }
        // Opened in the project chosen below, whose folder the editor starts in.
        editorArguments << AbsolutePath(map);
    }
    QByteArray start = host.RecallProject();
    // The remembered folder may be empty or gone by now; the dialog then starts in the home
    // folder.
    if (!IsFolder(start))
        start = QFile::encodeName(QDir::homePath());
    for (;;) {
        const QByteArray folder = host.ChooseProjectFolder(start);
        if (folder.isEmpty())
            return 0;
        if (IsProjectFolder(folder)) {
            host.RememberProject(folder);
            return Start(host, folder, editorArguments);
        }
        host.ShowMessage(kNotAProjectTitle, NotAProjectText(folder));
        // The next dialog opens at the refused folder, so the user can go on from there.
        start = folder;
    }
}
