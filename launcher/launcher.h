#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// brindle-launcher [MAP | --choose]: how the desktop menu and file managers start the editor.
// The editor finds its tileset, tiles/tiles.bmp, and its data.ini in its working directory, so
// it is only ever started in a project folder, one that holds tiles/tiles.bmp:
// - a map PROJECT/map/NAME.map starts the editor in PROJECT with the map's absolute path;
// - without arguments, the editor starts at once in the project started last, while that
//   folder still holds its tileset;
// - otherwise (--choose, no project remembered or it is gone, a map outside a project) the
//   user chooses the project folder in a folder dialog that starts in the project chosen
//   last. A folder without a tileset is not a project: the message that says so offers to
//   make one there (tiles/tiles.bmp from an image the user picks, or the sample's tiles;
//   map/ and data.ini, an existing data.ini kept), to choose again, or to cancel. A cancel
//   ends the launcher quietly; the map, if any, is opened in the project chosen or made.
// Paths are bytes as the system holds them, so a name that is not UTF-8 reaches the editor
// unchanged.

inline const QString kChooseProjectTitle = QStringLiteral("Choose a Brindle project folder");
inline const QString kNotAProjectTitle = QStringLiteral("Not a Brindle project");
inline const QString kStartFailedTitle = QStringLiteral("Can't start Brindle");
inline const QString kChooseOption = QStringLiteral("--choose");

// The buttons of the not-a-project message, in this order.
inline const QString kMakeProjectButton = QStringLiteral("Make a project here");
inline const QString kChooseAgainButton = QStringLiteral("Choose again");
inline const QString kCancelButton = QStringLiteral("Cancel");

// The question of where a new project's tiles come from, its buttons in this order.
inline const QString kNewProjectTitle = QStringLiteral("New Brindle project");
inline const QString kPickImageButton = QStringLiteral("Pick an image...");
inline const QString kSampleTilesButton = QStringLiteral("Use the sample's tiles");
inline const QString kChooseImageTitle = QStringLiteral("Choose the image of the tiles");
inline const QString kMakeProjectFailedTitle = QStringLiteral("Can't make the project");

// "FOLDER" holds no tiles/tiles.bmp...: why a folder chosen was refused.
QString NotAProjectText(const QByteArray& folder);
// Where the tiles of a project made in `folder` come from.
QString NewProjectTilesText(const QByteArray& folder);

// What the launcher asks of the desktop and the system, so that tests can script it.
class LauncherHost {
  public:
    virtual ~LauncherHost() = default;
    // The folder dialog titled kChooseProjectTitle, starting in `start`: the folder chosen,
    // or empty when the user cancelled.
    virtual QByteArray ChooseProjectFolder(const QByteArray& start) = 0;
    // A message box with a single OK button.
    virtual void ShowMessage(const QString& title, const QString& text) = 0;
    // A message box with these buttons, the last one the Cancel that Escape and the close box
    // mean: the index of the button pressed.
    virtual int Ask(const QString& title, const QString& text, const QStringList& buttons) = 0;
    // The file dialog titled kChooseImageTitle for an image, starting in `start`: the file
    // chosen, or empty when the user cancelled.
    virtual QByteArray ChooseImage(const QByteArray& start) = 0;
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
