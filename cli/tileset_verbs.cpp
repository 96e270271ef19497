/*
 * Makes tilesets from grid images, lays tilesets out as grids, and sets up new projects. The
 * tileset verb works in both directions, and the columns option decides which one runs. Both
 * refuse to write over their input, build the result in memory and hand WriteFileSafely a function
 * that writes it. The Check functions must have passed first, as the Run functions rely on the
 * number of paths and on a valid column count.
 */
#include "cli/tileset_verbs.h"

#include "cli/cli_texts.h"
#include "io/error.h"
#include "io/file_name.h"
#include "io/regular_file.h"
#include "io/safe_file.h"
#include "starter/new_project.h"
#include "starter/starter_texts.h"
#include "starter/tileset_image.h"
#include "view/tileset.h"
#include "view/view_texts.h"

#include <QCommandLineParser>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <sys/stat.h>

namespace {

const QCommandLineOption kColumnsOption(
    QStringLiteral("columns"),
    QStringLiteral("Lay the tiles of TILESET out as a grid of N tiles a row, into OUT.png."),
    QStringLiteral("N"));
const QCommandLineOption kImageOption(
    QStringLiteral("tileset"),
    QStringLiteral("The grid image the tileset is cut from (default: the sample's tileset)."),
    QStringLiteral("IMAGE"));

// Adds one line, such as: title: text "a.bmp": reason. All four parts go in with one arg() call,
// so a "%" in a path is left alone. The result is always false.
bool Report(CliOutput& output, const QString& title, const QString& text, const QString& path,
            const QString& reason) {
    output.err += QStringLiteral("%1: %2 \"%3\": %4\n").arg(title, text, path, reason);
    return false;
}

// Whether `a` and `b` name one existing file (device and inode).
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    // stat() follows symbolic links, so a link to the input is found as well as a second spelling
    // of its path. If either path can't be looked up the answer is false, which lets an output
    // that doesn't exist yet pass.
    return ::stat(EncodeFileName(a).constData(), &sa) == 0 &&
           ::stat(EncodeFileName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Returns 0 for whatever can't be used: "abc", "0", "-3" or a number above kMaxTilesetTiles. An
// absent option gives 0 too, so callers ask isSet first.
int Columns(const QCommandLineParser& parser) {
    bool ok = false;
    const int n = parser.value(kColumnsOption).toInt(&ok);
    return ok && n >= 1 && n <= kMaxTilesetTiles ? n : 0;
}

// The tileset's pixels as its file holds them. Brindle's reader decides what the tileset is;
// its colours with alpha are premultiplied, which rounds a translucent pixel's colour, so where
// Qt's reader gives the very same tiles its unrounded pixels are taken.
bool LoadTilesetPixels(const QString& path, Tileset& tileset, QString* error) {
    if (!LoadTileset(path, tileset, error))
        return false;
    // With no alpha there is nothing to premultiply, so the pixels are exact already.
    if (!tileset.hasAlpha)
        return true;
    QFile file(path);
    // From here on a failure is no error: the tileset is loaded, and the rounded pixels are kept.
    if (!OpenRegularFile(file))
        return true;
    QImageReader reader(&file, "bmp");
    QImage straight;
    // The straight pixels are taken only if premultiplying them gives exactly the loaded image, so
    // the swap can't change which tiles there are. What it saves: red 100 at alpha 1 premultiplies
    // to 0, and the colour is lost.
    if (reader.read(&straight) && straight.size() == tileset.image.size() &&
        straight.convertToFormat(QImage::Format_ARGB32_Premultiplied) == tileset.image)
        tileset.image = straight.convertToFormat(QImage::Format_ARGB32);
    return true;
}

// Tests the paths first, then the tileset, then the size of the grid, and opens OUT only when the
// grid is complete.
int RunGrid(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const QString& in = args[0];
    const QString& out = args[1];
    if (SameFile(in, out)) {
        Report(output, kTilesetVerbFailedTitle, kGridFailedText, out,
               kOutputIsAnInputReason.arg(in));
        return kCliFailure;
    }
    Tileset tileset;
    QString reason;
    if (!LoadTilesetPixels(in, tileset, &reason)) {
        Report(output, kTilesetFailedTitle, kTilesetFailedText, in, reason);
        return kCliFailure;
    }
    // A file can load and still hold not one full tile; there would be nothing to lay out, so the
    // input is blamed.
    if (tileset.fullTiles() == 0) {
        Report(output, kTilesetFailedTitle, kTilesetFailedText, in, kTilesetNoTilesReason);
        return kCliFailure;
    }
    // CheckTilesetVerb has turned down a column count of 0, so at least 1 arrives here. A null
    // image is how GridFromTileset refuses.
    const QImage grid = GridFromTileset(tileset, Columns(parser));
    if (grid.isNull()) {
        Report(output, kTilesetVerbFailedTitle, kGridFailedText, out, kGridTooLargeReason);
        return kCliFailure;
    }
    // The format is named because the writer is given a device, not a file name whose ending could
    // tell it.
    const auto write = [&grid](QIODevice& device) {
        QImageWriter writer(&device, "png");
        return writer.write(grid);
    };
    if (!WriteFileSafely(out, write, &reason)) {
        Report(output, kTilesetVerbFailedTitle, kGridFailedText, out, reason);
        return kCliFailure;
    }
    return kCliSuccess;
}

} // namespace

QList<QCommandLineOption> TilesetVerbOptions() {
    return {kColumnsOption};
}

QString CheckTilesetVerb(const QCommandLineParser& parser) {
    const qsizetype n = parser.positionalArguments().size();
    if (n < 2)
        return kMissingArguments;
    if (n > 2)
        return kTooManyArguments;
    // Only a given option is judged, since Columns returns 0 for a missing one as well. The
    // message names the upper limit.
    if (parser.isSet(kColumnsOption) && Columns(parser) == 0)
        return kColumnsReason.arg(kMaxTilesetTiles);
    return QString();
}

// With the columns option the input is a tileset and the output a PNG grid; without it the input
// is a grid image and the output a tileset bitmap.
int RunTilesetVerb(const QCommandLineParser& parser, CliOutput& output) {
    if (parser.isSet(kColumnsOption))
        return RunGrid(parser, output);
    const QStringList args = parser.positionalArguments();
    const QString& in = args[0];
    const QString& out = args[1];
    if (SameFile(in, out)) {
        Report(output, kTilesetVerbFailedTitle, kTilesetMakeFailedText, out,
               kOutputIsAnInputReason.arg(in));
        return kCliFailure;
    }
    QImage grid, column;
    QString reason;
    // Both steps fail because of what the input holds, so the report names it; only a failed write
    // below names the output.
    if (!ReadTileGrid(in, grid, &reason) || !ColumnFromGrid(grid, column, &reason)) {
        Report(output, kTilesetVerbFailedTitle, kTilesetMakeFailedText, in, reason);
        return kCliFailure;
    }
    const QByteArray bytes = TilesetBitmapBytes(column);
    // A partial write counts as a failure, so a cut-off bitmap is not taken for a finished one.
    const auto write = [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); };
    if (!WriteFileSafely(out, write, &reason)) {
        Report(output, kTilesetVerbFailedTitle, kTilesetMakeFailedText, out, reason);
        return kCliFailure;
    }
    return kCliSuccess;
}

QList<QCommandLineOption> NewProjectOptions() {
    return {kImageOption};
}

QString CheckNewProject(const QCommandLineParser& parser) {
    const qsizetype n = parser.positionalArguments().size();
    if (n < 1)
        return kMissingArguments;
    return n > 1 ? kTooManyArguments : QString();
}

// The two tests for an existing project must come before MakeProject, which is reached only when
// both find nothing. It is the one way to success.
int RunNewProject(const QCommandLineParser& parser, CliOutput& output) {
    const QString folder = parser.positionalArguments().constFirst();
    QString reason;
    // The tool never writes into a project there already.
    if (FolderHasTileset(folder))
        reason = kProjectHasTilesetReason.arg(kTilesetPath);
    else if (FolderHasDatabase(folder))
        reason = kProjectHasDatabaseReason;
    else if (MakeProject(folder, parser.value(kImageOption), &reason))
        return kCliSuccess;
    // Reached by either refusal and by a failed MakeProject; whichever it was has put its reason
    // in `reason`.
    Report(output, kNewProjectFailedTitle, kNewProjectFailedText, folder, reason);
    return kCliFailure;
}
