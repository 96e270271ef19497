/*
 * Runs the diff, cells and merge verbs, each as a function for its options, one that checks the
 * arguments and one that does the work and gives the exit code. The Run functions index the
 * positional arguments directly, so the matching Check must have passed first. What a verb prints
 * is gathered in CliOutput and written out later by main. Diff and merge refuse a bad output path
 * before they read a map, and they write a file only once all the inputs have loaded.
 */
#include "cli/git_verbs.h"

#include "cli/cli_texts.h"
#include "cli/verb_options.h"
#include "map/map_cells.h"
#include "map/map_diff.h"
#include "map/map_file.h"
#include "map/map_merge.h"
#include "map/map_texts.h"
#include "view/map_diff_picture.h"
#include "view/tileset.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Exit codes of diff and merge, as cmp's and a git merge driver's.
constexpr int kSameOrClean = 0;
constexpr int kDifferentOrConflicts = 1;
// The largest of the three codes on purpose: when standard output can't be written, main returns
// the larger of the verb's code and outFailedCode, so a diff that ended with 1 becomes 2.
constexpr int kTrouble = 2;

const QCommandLineOption kPngOption(QStringLiteral("png"),
                                    QStringLiteral("Also write a picture of what changed."),
                                    QStringLiteral("OUT.png"));
// The default is not set on the option itself; RunMerge falls back to OURS when the option is
// absent.
const QCommandLineOption kOutputOption({QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("Write the result there (default: OURS)."),
                                       QStringLiteral("OUT"));
// RunMerge resolves to our side without this option too. What the option changes is that conflicts
// are then no longer listed and the exit code is 0.
const QCommandLineOption kOursOption(QStringLiteral("ours"),
                                     QStringLiteral("Resolve every conflict to our side."));
const QCommandLineOption kTheirsOption(QStringLiteral("theirs"),
                                       QStringLiteral("Resolve every conflict to their side."));

QString Tile(int32_t tile) {
    return QString::fromLatin1(CellText(tile));
}

// Joins the cell texts with single spaces; an empty list gives an empty text.
QString Tiles(const std::vector<int32_t>& tiles) {
    QByteArray text;
    for (const int32_t tile : tiles) {
        if (!text.isEmpty())
            text.append(' ');
        text.append(CellText(tile));
    }
    return QString::fromLatin1(text);
}

// Latin-1 turns each byte into one character, so no byte of an 8-bit name can fail to decode.
QString Name(const MapDocument& doc) {
    return QString::fromLatin1(QuotedName(doc.name));
}

// The lines come in a fixed order: name, size, runs of cells, then the counts. Names and tile
// texts go in through the arg() that takes several strings at once, which fills the markers in one
// pass; with chained calls a name holding "%2" would itself be taken for a marker.
QString DiffText(const MapDocument& a, const MapDocument& b, const MapDiff& diff) {
    QString text;
    if (diff.nameChanged)
        text += kDiffNameLine.arg(Name(a), Name(b)) + QLatin1Char('\n');
    if (diff.sizeChanged)
        text +=
            kDiffSizeLine.arg(a.width).arg(a.height).arg(b.width).arg(b.height) + QLatin1Char('\n');
    // Both ends of a run are inclusive. A run from column 3 to 3 is one cell and prints the first
    // tile of each list; a run from 3 to 5 prints its range and the whole lists.
    for (const CellRun& run : diff.runs) {
        if (run.first == run.last)
            text += kDiffCellLine.arg(run.row).arg(run.first).arg(Tile(run.before[0]),
                                                                  Tile(run.after[0]));
        else
            text += kDiffRunLine.arg(run.row).arg(run.first).arg(run.last).arg(Tiles(run.before),
                                                                               Tiles(run.after));
        text += QLatin1Char('\n');
    }
    const qsizetype runs = qsizetype(diff.runs.size());
    // The two counts pick their singular separately: 4 changed cells in one run give the plural
    // for the cells and the singular for the run.
    text += kDiffCountLine.arg(diff.changedCells == 1 ? kOneCell : kCells.arg(diff.changedCells),
                               runs == 1 ? kOneRun : kRuns.arg(runs)) +
            QLatin1Char('\n');
    return text;
}

} // namespace

// diff A.map B.map [--png OUT.png] [--tileset PATH]

QList<QCommandLineOption> DiffOptions() {
    return {kPngOption, TilesetCliOption()};
}

// Exactly two paths, which RunDiff then takes as args[0] and args[1].
QString CheckDiff(const QCommandLineParser& parser) {
    return CountUsage(parser, 2, 2);
}

int RunDiff(const QCommandLineParser& parser, CliOutput& output) {
    // Set before the first return, so that it holds however the verb ends.
    output.outFailedCode = kTrouble;
    const QStringList args = parser.positionalArguments();
    const bool picture = parser.isSet(kPngOption);
    const QString png = parser.value(kPngOption);
    // Only a picture is written to a file, so only then can an input be overwritten. The test
    // comes before the maps are read, and it covers the tileset as well as both maps.
    if (picture && RefuseOutputAtAnInput(output, kScreenshotFailedTitle, kScreenshotFailedText, png,
                                         {args[0], args[1], TilesetPathOf(parser)}))
        return kTrouble;
    MapDocument a;
    MapDocument b;
    Tileset tileset;
    // The short circuit stops at the first file that fails, so just that one is reported. The
    // tileset is read only for a picture: --tileset without --png loads nothing.
    if (!LoadMapReporting(args[0], a, output) || !LoadMapReporting(args[1], b, output) ||
        (picture && !LoadTilesetOf(parser, tileset, output)))
        return kTrouble;
    const MapDiff diff = DiffMaps(a, b);
    // Added before the picture is tried, so a picture that fails still leaves the text of the
    // changes on standard output, with exit code 2.
    if (!diff.same())
        output.out += DiffText(a, b, diff);
    QString reason;
    // The picture does not depend on there being changes: two equal maps with --png still get one,
    // and exit code 0.
    if (picture && !WriteMapDiffPicture(png, a, b, diff, tileset, &reason)) {
        ReportFailure(output, kScreenshotFailedTitle, kScreenshotFailedText, png, reason);
        return kTrouble;
    }
    return diff.same() ? kSameOrClean : kDifferentOrConflicts;
}

// cells MAP

QList<QCommandLineOption> CellsOptions() {
    return {};
}

QString CheckCells(const QCommandLineParser& parser) {
    return CountUsage(parser, 1, 1);
}

// Uses the common success and failure codes, not those of diff and merge, as it compares nothing.
int RunCells(const QCommandLineParser& parser, CliOutput& output) {
    MapDocument doc;
    if (!LoadMapReporting(parser.positionalArguments().constFirst(), doc, output))
        return kCliFailure;
    output.out += QString::fromLatin1(MapCellsText(doc));
    return kCliSuccess;
}

// merge BASE OURS THEIRS [-o OUT] [--ours | --theirs]

QList<QCommandLineOption> MergeOptions() {
    return {kOutputOption, kOursOption, kTheirsOption};
}

// The two sides exclude each other. This is tested before the number of paths, so a call wrong in
// both ways hears about the options first.
QString CheckMerge(const QCommandLineParser& parser) {
    if (parser.isSet(kOursOption) && parser.isSet(kTheirsOption))
        return kOursAndTheirs;
    return CountUsage(parser, 3, 3);
}

namespace {

// Each conflict of the merge written to `out` as a line, then their count.
void ReportConflicts(const MapMerge& merge, bool withBase, const MapDocument& base,
                     const MapDocument& ours, const MapDocument& theirs, const QString& out,
                     QString& err) {
    if (merge.nameConflict)
        err += (withBase ? kMergeNameConflict.arg(Name(base), Name(ours), Name(theirs))
                         : kMergeNameConflictNoBase.arg(Name(ours), Name(theirs))) +
               QLatin1Char('\n');
    // arg() fills the lowest marker left, so with a base its width and height go in first, and the
    // four calls after the choice then fill ours and theirs in either text.
    if (merge.sizeConflict)
        err += (withBase ? kMergeSizeConflict.arg(base.width).arg(base.height)
                         : kMergeSizeConflictNoBase)
                   .arg(ours.width)
                   .arg(ours.height)
                   .arg(theirs.width)
                   .arg(theirs.height) +
               QLatin1Char('\n');
    // The row comes before the column, as in the lines of diff. The base tile is read only when
    // there is a base.
    for (const CellConflict& c : merge.cells)
        err += (withBase ? kMergeCellConflict.arg(c.y).arg(c.x).arg(Tile(c.base), Tile(c.ours),
                                                                    Tile(c.theirs))
                         : kMergeCellConflictNoBase.arg(c.y).arg(c.x).arg(Tile(c.ours),
                                                                          Tile(c.theirs))) +
               QLatin1Char('\n');
    // The two flags count as 0 or 1: two cells in conflict and a name conflict make 3.
    const qsizetype count = qsizetype(merge.cells.size()) + merge.nameConflict + merge.sizeConflict;
    // The path goes in last, so a "%1" inside it is not taken for a marker.
    err += (count == 1 ? kMergeOneConflict.arg(out) : kMergeConflictCount.arg(count).arg(out)) +
           QLatin1Char('\n');
}

} // namespace

// The merged map is written even when there are conflicts; exit code 1 then says that OUT holds a
// result to look at, while 2 means that the verb gave up.
int RunMerge(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const QString out = parser.isSet(kOutputOption) ? parser.value(kOutputOption) : args[1];
    // Writing over OURS is the merge driver's way; over BASE or THEIRS it would lose them.
    if (RefuseOutputAtAnInput(output, kMapSaveFailedTitle, kMapSaveFailedText, out,
                              {args[0], args[2]}))
        return kTrouble;
    // git gives an empty BASE when both sides added the map: there is no common version.
    const QFileInfo baseInfo(args[0]);
    // Only an existing file of 0 bytes counts as no base. A path that doesn't exist is not a file,
    // so withBase stays true and the load below reports it.
    const bool withBase = !(baseInfo.isFile() && baseInfo.size() == 0);
    MapDocument base;
    MapDocument ours;
    MapDocument theirs;
    // Without a base, `base` keeps its initial state; it is still handed to ReportConflicts, which
    // reads it only when withBase is true.
    if ((withBase && !LoadMapReporting(args[0], base, output)) ||
        !LoadMapReporting(args[1], ours, output) || !LoadMapReporting(args[2], theirs, output))
        return kTrouble;
    // Ours is also the choice when neither option is given, so each conflict has a value in the
    // written map.
    const MergeResolve resolve =
        parser.isSet(kTheirsOption) ? MergeResolve::Theirs : MergeResolve::Ours;
    const MapMerge merge = withBase ? MergeMaps(base, ours, theirs, resolve)
                                    : MergeMapsWithoutBase(ours, theirs, resolve);
    QString reason;
    // All three maps are in memory by now, so OUT may be the file that OURS was read from.
    if (!SaveMapFile(out, merge.result, &reason)) {
        ReportFailure(output, kMapSaveFailedTitle, kMapSaveFailedText, out, reason);
        return kTrouble;
    }
    // A side chosen by option settles the conflicts, so they are neither listed nor counted as a
    // failure.
    if (merge.clean() || parser.isSet(kOursOption) || parser.isSet(kTheirsOption))
        return kSameOrClean;
    ReportConflicts(merge, withBase, base, ours, theirs, out, output.err);
    return kDifferentOrConflicts;
}
