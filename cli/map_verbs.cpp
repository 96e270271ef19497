/*
 * Runs the verbs on a single map: drawing it, describing it, and turning it into TMX and back.
 * Each Run function takes its paths by index, so its Check must have passed. Those that write a
 * file first refuse an output that is also an input, then load everything, and write last. A
 * failure is reported in the CliOutput with the path it concerns and ends the verb with
 * kCliFailure.
 */
#include "cli/map_verbs.h"

#include "cli/cli_texts.h"
#include "cli/verb_options.h"
#include "io/error.h"
#include "io/regular_file.h"
#include "io/safe_file.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "map/tmx_format.h"
#include "view/render.h"
#include "view/screenshot.h"
#include "view/tileset.h"
#include "view/view_texts.h"

#include <QCommandLineParser>
#include <QFile>
#include <optional>
#include <set>

// screenshot MAP OUT [--tileset PATH]

QList<QCommandLineOption> TilesetOptions() {
    return {kTilesetOption};
}

QString CheckScreenshot(const QCommandLineParser& parser) {
    return CountUsage(parser, 2, 2);
}

// The tileset counts as an input too, whether named by the option or found by TilesetOptionPath,
// so the picture can't replace it.
int RunScreenshot(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    if (RefuseOutputAtInput(output, kScreenshotFailedTitle, kScreenshotFailedText, args[1],
                            {args[0], TilesetOptionPath(parser)}))
        return kCliFailure;
    MapDocument doc;
    Tileset tileset;
    if (!Load(args[0], doc, output) || !LoadTilesetOption(parser, tileset, output))
        return kCliFailure;
    // The picture the editor's view holds for this map, drawn the same way, but a row of
    // cells at a time: the whole picture is never held.
    QString reason = kMapTooLargeReason;
    // LayerSizeFits gives no reason, so the one set above stands when it refuses, and the short
    // circuit keeps the picture from being started. WriteMapScreenshot gets the same string for
    // its own reason.
    if (!LayerSizeFits(doc.width, doc.height) ||
        !WriteMapScreenshot(args[1], doc, tileset, &reason)) {
        Report(output, kScreenshotFailedTitle, kScreenshotFailedText, {args[1], reason});
        return kCliFailure;
    }
    return kCliSuccess;
}

// info MAP [--tileset PATH]

QString CheckInfo(const QCommandLineParser& parser) {
    return CountUsage(parser, 1, 1);
}

// Without --tileset the report ends after the tile range. With it come the number of tiles in the
// tileset and the cells whose tile it lacks.
int RunInfo(const QCommandLineParser& parser, CliOutput& output) {
    const QString mapPath = parser.positionalArguments().constFirst();
    MapDocument doc;
    if (!Load(mapPath, doc, output))
        return kCliFailure;
    Tileset tileset;
    const bool withTileset = parser.isSet(kTilesetOption);
    // Loaded before anything is printed, so a tileset that can't be read leaves no half report on
    // standard output.
    if (withTileset && !LoadTilesetOption(parser, tileset, output))
        return kCliFailure;

    // The set drops duplicates and keeps its order, so its size and its two ends give all three
    // figures: tiles 5, 2, 5, 9 make 3 distinct, smallest 2, largest 9. Reading the ends relies on
    // the map having at least one cell.
    std::set<int32_t> distinct;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            distinct.insert(doc.tiles.at(x, y));
    QString& out = output.out;
    // The name is 8-bit text, shown as Latin-1.
    out += QStringLiteral("name: %1\n").arg(QString::fromLatin1(doc.name));
    out += QStringLiteral("width: %1\nheight: %2\n").arg(doc.width).arg(doc.height);
    out += QStringLiteral("distinct tiles: %1\n").arg(distinct.size());
    out += QStringLiteral("smallest tile: %1\nlargest tile: %2\n")
               .arg(*distinct.begin())
               .arg(*distinct.rbegin());
    if (!withTileset)
        return kCliSuccess;
    out += QStringLiteral("tiles in the tileset: %1\n").arg(tileset.fullTiles());
    // Gathered first because their count is printed above them. Cells are listed row by row, with
    // column and row counted from 0.
    QStringList missing;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            if (!tileset.hasTile(doc.tiles.at(x, y)))
                missing << QStringLiteral("  (%1, %2): %3\n").arg(x).arg(y).arg(doc.tiles.at(x, y));
    out += QStringLiteral("cells without a tile: %1\n").arg(missing.size());
    // Each entry ends with its own line break, so nothing goes between them.
    out += missing.join(QString());
    return kCliSuccess;
}

// to-tmx MAP OUT.tmx [--tileset PATH]

QString CheckTwoPaths(const QCommandLineParser& parser) {
    return CountUsage(parser, 2, 2);
}

// The whole TMX is built in memory before OUT is opened, so a map that is refused leaves an
// earlier OUT as it was.
int RunToTmx(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const QString& mapPath = args[0];
    const QString& out = args[1];
    if (RefuseOutputAtInput(output, kTmxFailedTitle, kTmxWriteFailedText, out,
                            {mapPath, TilesetOptionPath(parser)}))
        return kCliFailure;
    MapDocument doc;
    Tileset tileset;
    if (!Load(mapPath, doc, output) || !LoadTilesetOption(parser, tileset, output))
        return kCliFailure;
    // The image source is worked out from both paths, that of the TMX and that of the tileset, so
    // it must be given the path the TMX will really have.
    const TmxTileset tmxTileset{tileset.fullTiles(), TmxImageSource(out, TilesetOptionPath(parser)),
                                tileset.image.size()};
    QByteArray tmx;
    QString reason;
    // A map the TMX can't hold is the map's fault: the message names the map.
    if (!WriteTmx(doc, tmxTileset, tmx, &reason)) {
        Report(output, kTmxFailedTitle, kToTmxRefusedText, {mapPath, reason});
        return kCliFailure;
    }
    // A short write is a failure as well as an error: 4096 bytes taken of 5000 gives false, and so
    // does the -1 of an error.
    const auto write = [&tmx](QIODevice& device) { return device.write(tmx) == tmx.size(); };
    if (!WriteFileSafely(out, write, &reason)) {
        Report(output, kTmxFailedTitle, kTmxWriteFailedText, {out, reason});
        return kCliFailure;
    }
    return kCliSuccess;
}

// from-tmx IN.tmx OUT.map [--layer NAME]

QList<QCommandLineOption> LayerOptions() {
    return {kLayerOption};
}

namespace {

// The bytes of the TMX file, at most one more than ReadTmx accepts so that it can refuse a
// longer one. Only a regular file is opened: a FIFO or a device could block or never end.
bool ReadTmxBytes(const QString& path, QByteArray& bytes, QString* error) {
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return false;
    bytes = file.read(kTmxMaxBytes + 1);
    // read() returns no bytes both for an empty file and for an error, so only the file's error
    // state tells them apart.
    if (file.error() != QFileDevice::NoError)
        return Fail(error, file.errorString());
    return true;
}

} // namespace

// Problems in reading or parsing are reported against the input, and a failed save against the
// output, each with its own title.
int RunFromTmx(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const QString& in = args[0];
    const QString& out = args[1];
    if (RefuseOutputAtInput(output, kMapSaveFailedTitle, kMapSaveFailedText, out, {in}))
        return kCliFailure;
    QByteArray bytes;
    QString reason;
    MapDocument doc;
    // Keeps "no layer asked for" apart from a name that was given, even an empty one.
    const std::optional<QString> layer = parser.isSet(kLayerOption)
                                             ? std::optional<QString>(parser.value(kLayerOption))
                                             : std::nullopt;
    // The short circuit keeps ReadTmx from parsing what could not be read, and leaves the reason
    // of the step that failed. The fallback name comes from the input's path.
    if (!ReadTmxBytes(in, bytes, &reason) ||
        !ReadTmx(bytes, TmxFallbackName(in), layer, doc, &reason)) {
        Report(output, kTmxFailedTitle, kTmxReadFailedText, {in, reason});
        return kCliFailure;
    }
    if (!SaveMapFile(out, doc, &reason)) {
        Report(output, kMapSaveFailedTitle, kMapSaveFailedText, {out, reason});
        return kCliFailure;
    }
    return kCliSuccess;
}
