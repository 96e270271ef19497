#include "cli/verbs.h"

#include "cli/check.h"
#include "cli/cli_texts.h"
#include "io/file_name.h"
#include "io/regular_file.h"
#include "io/safe_file.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "map/packed_export.h"
#include "map/tmx_format.h"
#include "project/project_database.h"
#include "project/settings_include.h"
#include "view/editor.h"
#include "view/render.h"
#include "view/screenshot.h"
#include "view/tileset.h"
#include "view/view_texts.h"

#include <QCommandLineParser>
#include <QFile>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// The version, from the project's VERSION in CMake.
const QString kVersion = QStringLiteral(BRINDLE_VERSION);

const QCommandLineOption kHelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Show this help."));
const QCommandLineOption kTilesetOption(
    QStringLiteral("tileset"),
    QStringLiteral("The tileset bitmap (default: %1 in the working directory).").arg(kTilesetPath),
    QStringLiteral("PATH"));
const QCommandLineOption
    kLayerOption(QStringLiteral("layer"),
                 QStringLiteral("The tile layer to read (default: the first tile layer)."),
                 QStringLiteral("NAME"));
const QCommandLineOption
    kDirectoryOption(QStringList{QStringLiteral("d"), QStringLiteral("directory")},
                     QStringLiteral("Write DIR/<name>.z80 for each MAP."), QStringLiteral("DIR"));
const QCommandLineOption
    kPackOption(QStringLiteral("pack"),
                QStringLiteral("Write the binary form packed with METHOD (zx0), to <name>.zx0."),
                QStringLiteral("METHOD"));
const QCommandLineOption kVerboseOption(QStringLiteral("verbose"),
                                        QStringLiteral("With --pack, print each stream's delta."));

// A failed file operation as the tool reports it: the file and the system's reason.
struct FileFailure {
    QString path;
    QString reason;
};

// Every failure is one line, "title: text "path": reason": the editor's message with the file
// and what the system said. Returns false, for `return Report(...)`.
bool Report(CliOutput& output, const QString& title, const QString& text,
            const FileFailure& failure) {
    output.err +=
        QStringLiteral("%1: %2 \"%3\": %4\n").arg(title, text, failure.path, failure.reason);
    return false;
}

bool Load(const QString& path, MapDocument& doc, CliOutput& output) {
    QString reason;
    return LoadMapFile(path, doc, &reason) ||
           Report(output, kMapLoadFailedTitle, kMapLoadFailedText, {path, reason});
}

bool Export(const MapDocument& doc, const QString& out, CliOutput& output,
            const QCommandLineParser& parser) {
    QString reason;
    if (parser.isSet(kPackOption)) {
        int delta = 0;
        if (!ExportPackedMapFile(out, doc, &delta, &reason))
            return Report(output, kExportFailedTitle, kExportFailedText, {out, reason});
        if (parser.isSet(kVerboseOption))
            output.out += kPackedDelta.arg(out).arg(delta);
        return true;
    }
    return ExportMapFile(out, doc, &reason) ||
           Report(output, kExportFailedTitle, kExportFailedText, {out, reason});
}

// The input among `inputs` that `output` would destroy: the same file (device and inode,
// through links, ".." and other names alike), or an empty text. An output that does not exist
// yet can't be an input.
QString InputAtOutput(const QString& output, const QStringList& inputs) {
    struct stat out {};
    if (::stat(EncodeFileName(output).constData(), &out) != 0)
        return QString();
    for (const QString& input : inputs) {
        struct stat in {};
        if (::stat(EncodeFileName(input).constData(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino)
            return input;
    }
    return QString();
}

// Refuses, before anything is written, an output that is one of the inputs: the tool never
// asks, and writing would replace the input by its own conversion.
bool RefuseOutputAtInput(CliOutput& output, const QString& title, const QString& text,
                         const QString& out, const QStringList& inputs) {
    const QString input = InputAtOutput(out, inputs);
    if (input.isEmpty())
        return false;
    Report(output, title, text, {out, kOutputIsAnInputReason.arg(input)});
    return true;
}

QString TilesetOptionPath(const QCommandLineParser& parser) {
    return parser.isSet(kTilesetOption) ? parser.value(kTilesetOption) : kTilesetPath;
}

// The tileset named by --tileset, or the editor's.
bool LoadTilesetOption(const QCommandLineParser& parser, Tileset& tileset, CliOutput& output) {
    const QString path = TilesetOptionPath(parser);
    QString reason;
    return LoadTileset(path, tileset, &reason) ||
           Report(output, kTilesetFailedTitle, kTilesetFailedText, {path, reason});
}

QString CountUsage(const QCommandLineParser& parser, qsizetype least, qsizetype most) {
    const qsizetype n = parser.positionalArguments().size();
    if (n < least)
        return kMissingArguments;
    if (n > most)
        return kTooManyArguments;
    return QString();
}

// export MAP [OUT], export -d DIR MAP...

QList<QCommandLineOption> ExportOptions() {
    return {kDirectoryOption, kPackOption, kVerboseOption};
}

QString CheckExport(const QCommandLineParser& parser) {
    if (parser.isSet(kPackOption) && parser.value(kPackOption) != QLatin1String("zx0"))
        return kUnknownPacking.arg(parser.value(kPackOption));
    if (parser.isSet(kDirectoryOption))
        return CountUsage(parser, 1, std::numeric_limits<qsizetype>::max());
    return CountUsage(parser, 1, 2);
}

int RunExport(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const bool toFolder = parser.isSet(kDirectoryOption);
    if (!toFolder && args.size() == 2) {
        if (RefuseOutputAtInput(output, kExportFailedTitle, kExportFailedText, args[1], {args[0]}))
            return kCliFailure;
        MapDocument doc;
        return Load(args[0], doc, output) && Export(doc, args[1], output, parser) ? kCliSuccess
                                                                                  : kCliFailure;
    }
    // Into a folder: the map folder as the Export command, or DIR. Every map that can be read
    // is exported, unless the batch would lose one: then nothing is written.
    const QString folder = toFolder ? parser.value(kDirectoryOption) : kMapFolder;
    bool allDone = true;
    struct Planned {
        QString map;
        MapDocument doc;
        QString out;
    };
    std::vector<Planned> planned;
    for (const QString& map : args) {
        MapDocument doc;
        if (!Load(map, doc, output)) {
            allDone = false;
            continue;
        }
        QString out = ExportPathInFolder(doc.name, folder);
        if (parser.isSet(kPackOption) && !out.isEmpty())
            out = out.chopped(kExportExtension.size()) + kPackedExtension;
        if (out.isEmpty()) {
            Report(output, kExportFailedTitle, kExportFailedText, {map, kNotAPlainNameReason});
            allDone = false;
            continue;
        }
        planned.push_back({map, std::move(doc), out});
    }
    // Two maps of one name would write one file, the second over the first; an output that is
    // one of the maps would replace it.
    bool refused = false;
    for (size_t i = 0; i < planned.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (planned[j].out != planned[i].out)
                continue;
            Report(output, kExportFailedTitle, kExportFailedText,
                   {planned[i].out,
                    kMapsOfOneNameReason.arg(planned[j].map, planned[i].map,
                                             QString::fromLatin1(planned[i].doc.name))});
            refused = true;
            break;
        }
        refused = RefuseOutputAtInput(output, kExportFailedTitle, kExportFailedText, planned[i].out,
                                      args) ||
                  refused;
    }
    if (refused)
        return kCliFailure;
    for (const Planned& p : planned)
        allDone = Export(p.doc, p.out, output, parser) && allDone;
    return allDone ? kCliSuccess : kCliFailure;
}

// screenshot MAP OUT [--tileset PATH]

QList<QCommandLineOption> TilesetOptions() {
    return {kTilesetOption};
}

QString CheckScreenshot(const QCommandLineParser& parser) {
    return CountUsage(parser, 2, 2);
}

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

int RunInfo(const QCommandLineParser& parser, CliOutput& output) {
    const QString mapPath = parser.positionalArguments().constFirst();
    MapDocument doc;
    if (!Load(mapPath, doc, output))
        return kCliFailure;
    Tileset tileset;
    const bool withTileset = parser.isSet(kTilesetOption);
    if (withTileset && !LoadTilesetOption(parser, tileset, output))
        return kCliFailure;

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
    QStringList missing;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            if (!tileset.hasTile(doc.tiles.at(x, y)))
                missing << QStringLiteral("  (%1, %2): %3\n").arg(x).arg(y).arg(doc.tiles.at(x, y));
    out += QStringLiteral("cells without a tile: %1\n").arg(missing.size());
    out += missing.join(QString());
    return kCliSuccess;
}

// to-tmx MAP OUT.tmx [--tileset PATH]

QString CheckTwoPaths(const QCommandLineParser& parser) {
    return CountUsage(parser, 2, 2);
}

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
    const TmxTileset tmxTileset{tileset.fullTiles(), TmxImageSource(out, TilesetOptionPath(parser)),
                                tileset.image.size()};
    QByteArray tmx;
    QString reason;
    // A map the TMX can't hold is the map's fault: the message names the map.
    if (!WriteTmx(doc, tmxTileset, tmx, &reason)) {
        Report(output, kTmxFailedTitle, kToTmxRefusedText, {mapPath, reason});
        return kCliFailure;
    }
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

// The bytes of the TMX file, at most one more than ReadTmx accepts so that it can refuse a
// longer one. Only a regular file is opened: a FIFO or a device could block or never end.
bool ReadTmxBytes(const QString& path, QByteArray& bytes, QString* error) {
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return false;
    bytes = file.read(kTmxMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Fail(error, file.errorString());
    return true;
}

int RunFromTmx(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const QString& in = args[0];
    const QString& out = args[1];
    if (RefuseOutputAtInput(output, kMapSaveFailedTitle, kMapSaveFailedText, out, {in}))
        return kCliFailure;
    QByteArray bytes;
    QString reason;
    MapDocument doc;
    const std::optional<QString> layer = parser.isSet(kLayerOption)
                                             ? std::optional<QString>(parser.value(kLayerOption))
                                             : std::nullopt;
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

// settings: settings.inc from data.ini, both in the working directory

QList<QCommandLineOption> NoOptions() {
    return {};
}

QString CheckSettings(const QCommandLineParser& parser) {
    return CountUsage(parser, 0, 0);
}

int RunSettings(const QCommandLineParser&, CliOutput& output) {
    ProjectSettings settings;
    AttackTable attacks;
    QString reason;
    if (!LoadProjectDatabase(settings, attacks, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kDatabaseFailedText, {DatabasePath(), reason});
        return kCliFailure;
    }
    if (!WriteSettingsInclude(settings, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kSettingsWriteFailedText,
               {SettingsIncludePath(), reason});
        return kCliFailure;
    }
    return kCliSuccess;
}

// check [MAP...] [--tileset PATH]

QString CheckAnyMaps(const QCommandLineParser&) {
    return QString();
}

int RunCheck(const QCommandLineParser& parser, CliOutput& output) {
    QStringList maps = parser.positionalArguments();
    if (maps.isEmpty())
        maps = ProjectMaps();
    const QStringList problems = CheckProject(maps, TilesetOptionPath(parser));
    for (const QString& problem : problems)
        output.err += problem + QLatin1Char('\n');
    return problems.isEmpty() ? kCliSuccess : kCliFailure;
}

QString VerbUsage(const Verb& verb) {
    return QStringLiteral("usage: %1 %2 %3")
               .arg(kTool, QString::fromLatin1(verb.name), QString::fromLatin1(verb.arguments))
               .trimmed() +
           QStringLiteral("\n");
}

QString VerbHelp(const Verb& verb) {
    QString help = VerbUsage(verb) + QString::fromLatin1(verb.summary) + QStringLiteral("\n");
    if (*verb.details)
        help += QStringLiteral("\n") + QString::fromLatin1(verb.details) + QStringLiteral("\n");
    help += QStringLiteral("\noptions:\n");
    QList<QCommandLineOption> options = verb.options();
    options << kHelpOption;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        for (const QString& name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString spelled = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            spelled += QLatin1Char(' ') + option.valueName();
        help += QStringLiteral("  %1  %2\n").arg(spelled, -20).arg(option.description());
    }
    return help;
}

QString ToolUsage() {
    QString usage;
    for (const Verb& verb : Verbs()) {
        usage +=
            QStringLiteral("%1 %2 %3 %4")
                .arg(usage.isEmpty() ? QStringLiteral("usage:") : QStringLiteral("      "), kTool,
                     QString::fromLatin1(verb.name), QString::fromLatin1(verb.arguments));
        while (usage.endsWith(QLatin1Char(' '))) // a verb without arguments
            usage.chop(1);
        usage += QLatin1Char('\n');
    }
    usage += QStringLiteral("       %1 VERB --help | --help | --version\n").arg(kTool);
    return usage;
}

QString ToolHelp() {
    QString help = QStringLiteral("%1 %2: the Brindle map editor's file operations for build "
                                  "scripts.\n\n")
                       .arg(kTool, kVersion);
    help += ToolUsage() + QStringLiteral("\nverbs:\n");
    for (const Verb& verb : Verbs())
        help += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(verb.name), -12)
                    .arg(QString::fromLatin1(verb.summary));
    help += QStringLiteral("\nExit status: 0 on success, 1 on a failure (its reason on standard "
                           "error), 2 on wrong usage.\n");
    return help;
}

int UsageError(CliOutput& output, const QString& problem, const QString& usage) {
    output.err += QStringLiteral("%1: %2\n").arg(kTool, problem) + usage;
    return kCliUsage;
}

} // namespace

const QList<Verb>& Verbs() {
    static const QList<Verb> verbs = {
        {"export", "Write a map's z80 assembler export.", "MAP [OUT] | -d DIR MAP...",
         "OUT defaults to map/<name>.z80, where the editor's Export command writes it. With -d,\n"
         "each MAP goes to DIR/<name>.z80; a map whose name holds a slash or a backslash is\n"
         "refused. An existing output is replaced only by a completely written new one. An\n"
         "output that is one of the maps, or two maps of one name, refuse the whole export\n"
         "before anything is written.\n"
         "With --pack zx0, the map's binary form (its width, its height, then every cell as one\n"
         "byte, row by row) is packed with ZX0 (version 2, forward) into a binary file, OUT or\n"
         "<name>.zx0; a map with a cell outside 0 to 255 is refused. --verbose prints each\n"
         "stream's delta: how far beyond the last unpacked byte the stream's last byte must lie\n"
         "for unpacking in place.",
         ExportOptions, CheckExport, RunExport},
        {"screenshot", "Write a map as PNG at 8 pixels per cell, as the Screenshot command does.",
         "MAP OUT [--tileset PATH]", "", TilesetOptions, CheckScreenshot, RunScreenshot},
        {"info", "Show a map's name, size and tiles.", "MAP [--tileset PATH]",
         "With a tileset, also lists the cells whose tile index has no tile in it.", TilesetOptions,
         CheckInfo, RunInfo},
        {"to-tmx", "Write a map as a Tiled TMX map.", "MAP OUT.tmx [--tileset PATH]",
         "An orthogonal map of 8 x 8 tiles: one tile layer in CSV and one embedded tileset, the\n"
         "tileset bitmap, written as a path relative to OUT.tmx. Tile t becomes gid t + 1 and\n"
         "the map's name the map property \"name\". A map with a cell whose tile the tileset\n"
         "doesn't have is refused (the first such cell and their count are named), and nothing\n"
         "is written.",
         TilesetOptions, CheckTwoPaths, RunToTmx},
        {"from-tmx", "Read a Tiled TMX map into a map file.", "IN.tmx OUT.map [--layer NAME]",
         "Reads the first tile layer, or the one named. Orthogonal maps of 8 x 8 tiles, 1 to 255\n"
         "cells a side, data in CSV, XML or Base64 (uncompressed, zlib or gzip), cells from one\n"
         "tileset; gid 0 becomes tile 0. The name is the map property \"name\", else IN's file\n"
         "name without its extension. Anything else is refused and nothing is written.",
         LayerOptions, CheckTwoPaths, RunFromTmx},
        {"settings", "Write settings.inc from data.ini, as Ok in Project parameters does.", "",
         "Both files are in the working directory. A missing data.ini is first created with its\n"
         "default lines, as the editor does at start-up; an existing one is only read.",
         NoOptions, CheckSettings, RunSettings},
        {"check", "Check a project for what would break the game's build.",
         "[MAP...] [--tileset PATH]",
         "Run in the project folder; the maps default to every map/*.map. Every map must load\n"
         "whole and every cell's tile be in the tileset; data.ini must name a start map that\n"
         "loads, and hold every attack its \"Attacks number\" N announces (0 to N - 1). Each\n"
         "problem is one line on standard error, FILE: what; nothing is printed when there is\n"
         "none. Exit status 1 when a problem was found. Nothing is written, data.ini included.",
         TilesetOptions, CheckAnyMaps, RunCheck},
    };
    return verbs;
}

const Verb* FindVerb(const QString& name) {
    for (const Verb& verb : Verbs())
        if (name == QLatin1String(verb.name))
            return &verb;
    return nullptr;
}

int RunCli(const QStringList& arguments, CliOutput& output) {
    if (arguments.size() < 2)
        return UsageError(output, kNoVerbGiven, ToolUsage());
    const QString first = arguments[1];
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        output.out += ToolHelp();
        return kCliSuccess;
    }
    if (first == QLatin1String("--version")) {
        output.out += QStringLiteral("%1 %2\n").arg(kTool, kVersion);
        return kCliSuccess;
    }
    const Verb* verb = FindVerb(first);
    if (!verb)
        return UsageError(output, kUnknownVerb.arg(first), ToolUsage());

    QCommandLineParser parser;
    parser.addOption(kHelpOption);
    parser.addOptions(verb->options());
    // The verb stands where the parser expects the program's name.
    if (!parser.parse(arguments.mid(1)))
        return UsageError(output, parser.errorText(), VerbUsage(*verb));
    if (parser.isSet(kHelpOption)) {
        output.out += VerbHelp(*verb);
        return kCliSuccess;
    }
    const QString problem = verb->checkUsage(parser);
    if (!problem.isEmpty())
        return UsageError(output, problem, VerbUsage(*verb));
    return verb->run(parser, output);
}
