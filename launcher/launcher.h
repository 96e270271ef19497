#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// brindle-launcher [MAP]: how the desktop menu and file managers start the editor. The editor
// finds its tileset, tiles/tiles.bmp, and its data.ini in its working directory, so it is
// only ever started in a project folder, one that holds tiles/tiles.bmp:
// - a map PROJECT/map/NAME.map starts the editor in PROJECT with the map's absolute path;
// - without a map, or with one outside a project, the user chooses the project folder in a
//   folder dialog that starts in the project chosen last; a folder without a tileset is
//   refused with a message and the dialog comes again; a cancelled dialog ends the launcher
//   quietly, and the map, if any, is opened in the project chosen.
// Paths are bytes as the system holds them, so a name that is not UTF-8 reaches the editor
// unchanged.

inline const QString kChooseProjectTitle = QStringLiteral("Choose a Brindle project folder");
inline const QString kNotAProjectTitle = QStringLiteral("Not a Brindle project");
inline const QString kStartFailedTitle = QStringLiteral("Can't start Brindle");

// "FOLDER" holds no tiles/tiles.bmp...: why a folder chosen was refused.
QString NotAProjectText(const QByteArray& folder);

// What the launcher asks of the desktop and the system, so that tests can script it.
class LauncherHost {
  public:
    virtual ~LauncherHost() = default;
    // The folder dialog titled kChooseProjectTitle, starting in `start`: the folder chosen,
    // or empty when the user cancelled.
    virtual QByteArray ChooseProjectFolder(const QByteArray& start) = 0;
    // A message box with a single OK button.
    virtual void ShowMessage(const QString& title, const QString& text) = 0;
    // The project folder remembered last (an absolute path), or empty.
    virtual QByteArray RecallProject() = 0;
    virtual void RememberProject(const QByteArray& folder) = 0;
    // Starts the editor in `folder` with `arguments` after its name. Returns false, with the
    // system's reason in `error`, when it could not be started.
    virtual bool StartEditor(const QByteArray& folder, const QList<QByteArray>& arguments,
                             QString* error) = 0;
};

// Whether `folder` holds tiles/tiles.bmp as a regular file (or a link to one).
bool IsProjectFolder(const QByteArray& folder);

// The project of a map PROJECT/map/NAME.map, whose folder's parent holds tiles/tiles.bmp, as
// a physical absolute path; empty for a map outside a project.
QByteArray ProjectOfMap(const QByteArray& map);

// `path` made absolute against the physical working directory, its bytes kept.
QByteArray AbsolutePath(const QByteArray& path);

// The launcher on its arguments (without the program's name); returns the exit code: 0 when
// the editor was started or the user cancelled, 1 when the editor could not be started.
int RunLauncher(const QList<QByteArray>& arguments, LauncherHost& host);
