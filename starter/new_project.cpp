/*
 * Makes a project folder in an order that lets a failed attempt be repeated. The tileset's bytes
 * are prepared in memory first, then the folders and the database are made, and tiles.bmp is
 * written last. Its presence alone marks a folder as taken, so folders or a data.ini left by an
 * earlier failure are accepted by the next call.
 */
#include "starter/new_project.h"

#include "io/error.h"
#include "io/file_name.h"
#include "io/safe_file.h"
#include "map/map_texts.h"
#include "project/project_database.h"
#include "project/project_file.h"
#include "starter/starter_texts.h"
#include "starter/tileset_image.h"
#include "view/view_texts.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// lstat looks at the link itself, so a link whose target is gone still counts as existing; stat
// would report it as missing.
bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

// `path` as a folder, made when missing.
bool MakeFolder(const QString& path, QString* error) {
    // stat follows links, so a link to a folder is accepted as the folder.
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) || Fail(error, kProjectPartNotAFolderReason.arg(path));
    // EEXIST means the name appeared after the stat above, for instance when two programs make the
    // same project at once.
    if (::mkdir(EncodeFileName(path).constData(), 0777) == 0 || errno == EEXIST)
        return true;
    return Fail(error, qt_error_string(errno));
}

// `path` and the folders above it, made where missing, by the bytes of their names.
bool MakeFolders(const QString& path, QString* error) {
    const QByteArray bytes = EncodeFileName(path);
    // Starting at index 1 skips the root's slash: "/a/b/c" makes "/a" and "/a/b" here and leaves
    // "/a/b/c" to MakeFolder.
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), 0777); // a failure shows at the last one
    return MakeFolder(path, error);
}

} // namespace

bool FolderHasTileset(const QString& folder) {
    return Exists(ProjectFilePath(folder, kTilesetPath));
}

bool FolderHasDatabase(const QString& folder) {
    return Exists(DatabasePath(folder));
}

bool MakeProject(const QString& folder, const QString& tilesetImage, QString* error) {
    if (FolderHasTileset(folder))
        return Fail(error, kProjectHasTilesetReason.arg(kTilesetPath));
    // The tileset first, in memory: a refused image makes nothing.
    QByteArray tileset;
    if (tilesetImage.isEmpty()) {
        tileset = SampleTilesetBytes();
        if (tileset.isEmpty())
            return Fail(error, kSampleTilesetMissingReason);
    } else {
        QImage grid, column;
        QString reason;
        // The two-argument arg() fills both places in one pass, so a "%2" within the image's path
        // is not taken for a place marker.
        if (!ReadTileGrid(tilesetImage, grid, &reason) || !ColumnFromGrid(grid, column, &reason))
            return Fail(error, QStringLiteral("\"%1\": %2").arg(tilesetImage, reason));
        tileset = TilesetBitmapBytes(column);
    }
    if (!MakeFolders(folder, error))
        return false;
    if (!MakeFolder(ProjectFilePath(folder, kMapFolder), error) ||
        !MakeFolder(ProjectFilePath(folder, QStringLiteral("tiles")), error))
        return false;
    if (!FolderHasDatabase(folder)) {
        // The loaded values are dropped; the call is made for the data.ini it leaves in the
        // folder.
        ProjectSettings settings;
        AttackTable attacks;
        if (!LoadProjectDatabase(settings, attacks, folder, error))
            return false;
    }
    const QString tilesetPath = ProjectFilePath(folder, kTilesetPath);
    // Made meanwhile: still not written over.
    if (FolderHasTileset(folder))
        return Fail(error, kProjectHasTilesetReason.arg(kTilesetPath));
    return WriteFileSafely(
        tilesetPath,
        [&tileset](QIODevice& device) { return device.write(tileset) == tileset.size(); }, error);
}
