#include "cli/verbs.h"

#include "cli/check.h"
#include "cli/cli_texts.h"
#include "cli/git_verbs.h"
#include "cli/tileset_verbs.h"
#include "io/asm_syntax.h"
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
#include <filesystem>
#include <limits>
#include <optional>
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
    kSyntaxOption(QStringLiteral("syntax"),
                  QStringLiteral("The assembler syntax: dot (default), db, sdas or c."),
                  QStringLiteral("NAME"));
const QCommandLineOption kBinaryOption(
    QStringLiteral("binary"),
    QStringLiteral("Write the binary form: width, height, then the cells, a byte each."));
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

// --syntax: dot when not given. The usage checks have refused an unknown name.
AsmSyntax SyntaxOption(const QCommandLineParser& parser) {
    AsmSyntax syntax = AsmSyntax::Dot;
    if (parser.isSet(kSyntaxOption))
        AsmSyntaxFromName(parser.value(kSyntaxOption), &syntax);
    return syntax;
}

// The usage problem of --syntax, or an empty text.
QString CheckSyntaxOption(const QCommandLineParser& parser) {
    AsmSyntax syntax;
    if (parser.isSet(kSyntaxOption) && !AsmSyntaxFromName(parser.value(kSyntaxOption), &syntax))
        return kUnknownSyntax.arg(parser.value(kSyntaxOption),
                                  AsmSyntaxNames().join(QStringLiteral(", ")));
    return QString();
}

// What an export writes: the binary form, the data lines of a syntax, or the binary form
// packed, as a stream of its own or as data lines of the syntax given.
struct ExportForm {
    bool binary = false;
    bool packed = false;
    std::optional<AsmSyntax> syntax; // --syntax, when given
    bool verbose = false;

    QString extension() const {
        if (packed && !syntax)
            return kPackedExtension;
        return binary ? QStringLiteral(".bin") : AsmFileExtension(syntax.value_or(AsmSyntax::Dot));
    }
};

ExportForm ExportFormOption(const QCommandLineParser& parser) {
    ExportForm form{parser.isSet(kBinaryOption), parser.isSet(kPackOption), std::nullopt,
                    parser.isSet(kVerboseOption)};
    if (parser.isSet(kSyntaxOption))
        form.syntax = SyntaxOption(parser);
    return form;
}

// What an export writes for one map: its bytes, and a packed stream's delta.
struct ExportData {
    QByteArray bytes;
    int delta = -1;
};

// The bytes of the export of the map at `mapPath`; a map that has none (a cell that is not a
// byte, a name that makes no label) is reported under its own path.
bool ExportBytes(const MapDocument& doc, const ExportForm& form, const QString& mapPath,
                 ExportData& data, CliOutput& output) {
    QString reason;
    const bool made =
        form.packed ? PackedExportBytes(doc, form.syntax, &data.bytes, &data.delta, &reason)
        : form.binary
            ? MapBinaryForm(doc, &data.bytes, &reason)
            : MapExportText(form.syntax.value_or(AsmSyntax::Dot), doc, &data.bytes, &reason);
    return made || Report(output, kExportFailedTitle, kExportFailedText, {mapPath, reason});
}

// Writes one map's export; with --verbose, a packed stream's delta follows on standard output.
bool Export(const ExportData& data, const ExportForm& form, const QString& out, CliOutput& output) {
    QString reason;
    const QByteArray& bytes = data.bytes;
    const auto write = [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); };
    if (WriteFileSafely(out, write, &reason)) {
        if (form.verbose && data.delta >= 0)
            output.out += kPackedDelta.arg(out).arg(data.delta);
        return true;
    }
    return Report(output, kExportFailedTitle, kExportFailedText, {out, reason});
}

// Makes the folder and its parents when missing.
bool MakeFolder(const QString& folder, CliOutput& output) {
    std::error_code code;
    std::filesystem::create_directories(std::filesystem::path(EncodeFileName(folder).toStdString()),
                                        code);
    return !code || Report(output, kExportFailedTitle, kExportFailedText,
                           {folder, QString::fromLocal8Bit(code.message())});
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
    return {kDirectoryOption, kSyntaxOption, kBinaryOption, kPackOption, kVerboseOption};
}

QString CheckExport(const QCommandLineParser& parser) {
    if (const QString problem = CheckSyntaxOption(parser); !problem.isEmpty())
        return problem;
    if (parser.isSet(kSyntaxOption) && parser.isSet(kBinaryOption))
        return kSyntaxWithBinary;
    if (parser.isSet(kPackOption) && parser.value(kPackOption) != QLatin1String("zx0"))
        return kUnknownPacking.arg(parser.value(kPackOption));
    if (parser.isSet(kPackOption) && parser.isSet(kBinaryOption))
        return kPackWithBinary;
    if (parser.isSet(kDirectoryOption))
        return CountUsage(parser, 1, std::numeric_limits<qsizetype>::max());
    return CountUsage(parser, 1, 2);
}

int RunExport(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const bool toFolder = parser.isSet(kDirectoryOption);
    const ExportForm form = ExportFormOption(parser);
    if (!toFolder && args.size() == 2) {
        if (RefuseOutputAtInput(output, kExportFailedTitle, kExportFailedText, args[1], {args[0]}))
            return kCliFailure;
        MapDocument doc;
        ExportData data;
        return Load(args[0], doc, output) && ExportBytes(doc, form, args[0], data, output) &&
                       Export(data, form, args[1], output)
                   ? kCliSuccess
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
        ExportData data;
    };
    std::vector<Planned> planned;
    for (const QString& map : args) {
        MapDocument doc;
        if (!Load(map, doc, output)) {
            allDone = false;
            continue;
        }
        const QString out = ExportPathInFolder(doc.name, folder, form.extension());
        if (out.isEmpty()) {
            Report(output, kExportFailedTitle, kExportFailedText, {map, kNotAPlainNameReason});
            allDone = false;
            continue;
        }
        ExportData data;
        if (!ExportBytes(doc, form, map, data, output)) {
            allDone = false;
            continue;
        }
        planned.push_back({map, std::move(doc), out, std::move(data)});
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
    // -d makes its folder; the map folder of the Export command is the project's own.
    if (toFolder && !planned.empty() && !MakeFolder(folder, output))
        return kCliFailure;
    for (const Planned& p : planned)
        allDone = Export(p.data, form, p.out, output) && allDone;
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

QList<QCommandLineOption> SyntaxOptions() {
    return {kSyntaxOption};
}

QString CheckSettings(const QCommandLineParser& parser) {
    if (const QString problem = CheckSyntaxOption(parser); !problem.isEmpty())
        return problem;
    return CountUsage(parser, 0, 0);
}

int RunSettings(const QCommandLineParser& parser, CliOutput& output) {
    ProjectSettings settings;
    AttackTable attacks;
    QString reason;
    if (!LoadProjectDatabase(settings, attacks, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kDatabaseFailedText, {DatabasePath(), reason});
        return kCliFailure;
    }
    if (!WriteSettingsIncludeIn(SyntaxOption(parser), settings, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kSettingsWriteFailedText,
               {SettingsIncludePath(), reason});
        return kCliFailure;
    }
    return kCliSuccess;
}

// check [MAP...] [--tileset PATH]

QList<QCommandLineOption> CheckOptions() {
    return {kTilesetOption, kSyntaxOption};
}

QString CheckAnyMaps(const QCommandLineParser& parser) {
    return CheckSyntaxOption(parser);
}

int RunCheck(const QCommandLineParser& parser, CliOutput& output) {
    QStringList maps = parser.positionalArguments();
    if (maps.isEmpty())
        maps = ProjectMaps();
    const CheckReport report = CheckProject(maps, TilesetOptionPath(parser), SyntaxOption(parser),
                                            parser.isSet(kSyntaxOption));
    for (const QString& line : report.problems + report.warnings)
        output.err += line + QLatin1Char('\n');
    return report.problems.isEmpty() ? kCliSuccess : kCliFailure;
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
    help += QStringLiteral("diff and merge exit with 1 when the maps differ or conflict, and with "
                           "2 when a file can't be read or written.\n");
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
         "--syntax: dot (.db $HH, CR LF; .z80), db (pasmo, z80asm; .asm), sdas (sdasz80; .s)\n"
         "or c (SDCC, z88dk; .c). --binary: width, height and the cells, a byte each (.bin),\n"
         "for INCBIN. A map with a tile above 255, or whose name makes no label of the syntax\n"
         "(only a-z, digits, space or _ outside dot), is refused. -d makes DIR when missing.\n"
         "With --pack zx0, the map's binary form (its width, its height, then every cell as one\n"
         "byte, row by row) is packed with ZX0 (version 2, forward) into a binary file, OUT or\n"
         "<name>.zx0, or, with --syntax, into that syntax's data lines under the map's label.\n"
         "--verbose prints each stream's delta: how far beyond the last unpacked byte the\n"
         "stream's last byte must lie for unpacking in place.",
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
         "default lines, as the editor does at start-up; an existing one is only read.\n"
         "--syntax: dot (#define, as the editor writes it), db (name: equ value), sdas\n"
         "(name = value) or c (a header of #define lines); outside dot the start map is named\n"
         "by the label its export defines, and one whose name makes none is refused.",
         SyntaxOptions, CheckSettings, RunSettings},
        {"check", "Check a project for what would break the game's build.",
         "[MAP...] [--tileset PATH]",
         "Run in the project folder; the maps default to every map/*.map. Every map must load\n"
         "whole and every cell's tile be in the tileset; data.ini must name a start map that\n"
         "loads, and hold every attack its \"Attacks number\" N announces (0 to N - 1). Each\n"
         "problem is one line on standard error, FILE: what; nothing is printed when there is\n"
         "none. Exit status 1 when a problem was found. Nothing is written, data.ini included.\n"
         "Also: every tile and side is a byte, and every name makes a label of --syntax\n"
         "(default dot) that no other map makes. With --syntax dot, a start map that\n"
         "settings.inc names otherwise than its export is a warning, which fails nothing.",
         CheckOptions, CheckAnyMaps, RunCheck},
        {"diff", "Show what changed from one map to another, as cmp does.",
         "A.map B.map [--png OUT.png] [--tileset PATH]",
         "Prints a change of name or size, then each run of changed cells of one row as\n"
         "\"row R, columns F-L: old tiles -> new tiles\" and a closing count; cells are compared\n"
         "where both maps have them. Tiles are written as cells writes them. With --png, also\n"
         "a picture: B drawn with the tileset, the changed cells outlined in magenta, the cells\n"
         "B lost hatched. Exit status 0 when the maps are the same, 1 when they differ, 2 for\n"
         "wrong usage or a file that can't be read or written.",
         DiffOptions, CheckDiff, RunDiff},
        {"cells", "Print a map as text, one line a row, for git's textconv.", "MAP",
         "A line 'name \"NAME\"', a line 'size W x H', then one line a row, 'row Y:' and each\n"
         "cell's tile in hexadecimal, at least two digits, a negative one with a '-'. In the\n"
         "name, bytes outside printable ASCII are \\xHH, and '\"' and '\\' are escaped.",
         CellsOptions, CheckCells, RunCells},
        {"merge", "Merge two edits of one map, as a git merge driver.",
         "BASE OURS THEIRS [-o OUT] [--ours | --theirs]",
         "A cell, the name or the size changed on one side only takes that side's; changed\n"
         "alike on both, that; changed differently, it is a conflict. A resize on one side keeps\n"
         "the other side's edits of the cells still inside the map (the top-left corner stays).\n"
         "The result goes to OUT, by default over OURS (git: merge %O %A %B). With conflicts it\n"
         "holds our side of each, every conflict is listed on standard error and the exit\n"
         "status is 1; --ours or --theirs resolve every conflict to that side. Exit status 0\n"
         "when clean, 2 for wrong usage or a file that can't be read or written. An empty BASE\n"
         "(both sides added the map) makes every difference a conflict.",
         MergeOptions, CheckMerge, RunMerge},
        {"tileset", "Cut a grid image into the one-column tileset, or lay a tileset out as a grid.",
         "IMAGE OUT.bmp | --columns N TILESET OUT.png",
         "IMAGE is any image Qt reads (PNG, BMP, GIF, ...) whose width and height are multiples\n"
         "of 8: its 8 x 8 tiles, left to right, then top to bottom, become tiles 0, 1, 2, ... of\n"
         "OUT.bmp, 8 pixels wide, 24 bits a pixel, or 32 with alpha when a pixel is not fully\n"
         "opaque. Fully transparent tiles at the grid's end are left out. OUT.bmp is replaced\n"
         "only by a whole new file, so an editor watching it reloads it once. With --columns,\n"
         "the tiles of TILESET go N to a row into OUT.png; the cells past the last tile are\n"
         "fully transparent.",
         TilesetVerbOptions, CheckTilesetVerb, RunTilesetVerb},
        {"new-project", "Make a project folder: tiles/tiles.bmp, map/ and data.ini.",
         "DIR [--tileset IMAGE]",
         "DIR is made when missing. The tileset is cut from IMAGE as the tileset verb does, or\n"
         "is the sample's; data.ini gets its default lines. A DIR that already holds\n"
         "tiles/tiles.bmp or data.ini is refused, and nothing is written.",
         NewProjectOptions, CheckNewProject, RunNewProject},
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

const QCommandLineOption& TilesetCliOption() {
    return kTilesetOption;
}

QString TilesetPathOf(const QCommandLineParser& parser) {
    return TilesetOptionPath(parser);
}

bool LoadTilesetOf(const QCommandLineParser& parser, Tileset& tileset, CliOutput& output) {
    return LoadTilesetOption(parser, tileset, output);
}

bool LoadMapReporting(const QString& path, MapDocument& doc, CliOutput& output) {
    return Load(path, doc, output);
}

void ReportFailure(CliOutput& output, const QString& title, const QString& text,
                   const QString& path, const QString& reason) {
    Report(output, title, text, {path, reason});
}

bool RefuseOutputAtAnInput(CliOutput& output, const QString& title, const QString& text,
                           const QString& out, const QStringList& inputs) {
    return RefuseOutputAtInput(output, title, text, out, inputs);
}
