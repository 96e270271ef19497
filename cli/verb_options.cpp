/*
 * Holds the option objects, the readers of parsed options and the failure reporting that the verbs
 * share. Failures go through Report, which appends one line to the error text and returns false;
 * Load and LoadTilesetOption chain it behind their loader, so one expression both reports and
 * fails. Usage checks instead return a text, empty when all is well, and write nothing. The
 * functions from TilesetCliOption on hand out what stands above them under the names that
 * cli/verbs.h declares.
 */
#include "cli/verb_options.h"

#include "cli/cli_texts.h"
#include "io/file_name.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "view/tileset.h"
#include "view/view_texts.h"

#include <QCommandLineParser>
#include <sys/stat.h>

const QCommandLineOption kHelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Show this help."));
// The option carries no default value, so value() is empty when it is not given; TilesetOptionPath
// puts kTilesetPath in then.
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
// The parser accepts any NAME here; CheckSyntaxOption tests it, and the default comes from the
// value SyntaxOption starts with.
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

bool Report(CliOutput& output, const QString& title, const QString& text,
            const FileFailure& failure) {
    // The four-argument arg() fills all places in one pass, so a path that itself holds "%1" is
    // printed as it is.
    output.err +=
        QStringLiteral("%1: %2 \"%3\": %4\n").arg(title, text, failure.path, failure.reason);
    return false;
}

bool Load(const QString& path, MapDocument& doc, CliOutput& output) {
    QString reason;
    // Report runs only when the load has returned false, and its own false then becomes the
    // result.
    return LoadMapFile(path, doc, &reason) ||
           Report(output, kMapLoadFailedTitle, kMapLoadFailedText, {path, reason});
}

AsmSyntax SyntaxOption(const QCommandLineParser& parser) {
    AsmSyntax syntax = AsmSyntax::Dot;
    if (parser.isSet(kSyntaxOption))
        AsmSyntaxFromName(parser.value(kSyntaxOption), &syntax);
    return syntax;
}

QString CheckSyntaxOption(const QCommandLineParser& parser) {
    AsmSyntax syntax;
    if (parser.isSet(kSyntaxOption) && !AsmSyntaxFromName(parser.value(kSyntaxOption), &syntax))
        return kUnknownSyntax.arg(parser.value(kSyntaxOption),
                                  AsmSyntaxNames().join(QStringLiteral(", ")));
    return QString();
}

namespace {

// The input among `inputs` that `output` would destroy: the same file (device and inode,
// through links, ".." and other names alike), or an empty text. An output that does not exist
// yet can't be an input.
QString InputAtOutput(const QString& output, const QStringList& inputs) {
    struct stat out {};
    if (::stat(EncodeFileName(output).constData(), &out) != 0)
        return QString();
    for (const QString& input : inputs) {
        struct stat in {};
        // Both numbers must match, as inode numbers repeat between devices: inode 12 on two disks
        // is two files. An input that can't be looked up is passed over.
        if (::stat(EncodeFileName(input).constData(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino)
            return input;
    }
    return QString();
}

} // namespace

// True means refused, the reverse of Report and Load, so a caller must stop on true.
bool RefuseOutputAtInput(CliOutput& output, const QString& title, const QString& text,
                         const QString& out, const QStringList& inputs) {
    const QString input = InputAtOutput(out, inputs);
    if (input.isEmpty())
        return false;
    // The line gives the output as its path and names the matching input, spelled as the caller
    // passed it, in the reason.
    Report(output, title, text, {out, kOutputIsAnInputReason.arg(input)});
    return true;
}

QString TilesetOptionPath(const QCommandLineParser& parser) {
    return parser.isSet(kTilesetOption) ? parser.value(kTilesetOption) : kTilesetPath;
}

bool LoadTilesetOption(const QCommandLineParser& parser, Tileset& tileset, CliOutput& output) {
    const QString path = TilesetOptionPath(parser);
    QString reason;
    return LoadTileset(path, tileset, &reason) ||
           Report(output, kTilesetFailedTitle, kTilesetFailedText, {path, reason});
}

// Both bounds are allowed: with least and most 2, one argument gives kMissingArguments, two an
// empty text and three kTooManyArguments. Values of options are not counted.
QString CountUsage(const QCommandLineParser& parser, qsizetype least, qsizetype most) {
    const qsizetype n = parser.positionalArguments().size();
    if (n < least)
        return kMissingArguments;
    if (n > most)
        return kTooManyArguments;
    return QString();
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

// Drops Report's false, so the caller picks its own exit code.
void ReportFailure(CliOutput& output, const QString& title, const QString& text,
                   const QString& path, const QString& reason) {
    Report(output, title, text, {path, reason});
}

bool RefuseOutputAtAnInput(CliOutput& output, const QString& title, const QString& text,
                           const QString& out, const QStringList& inputs) {
    return RefuseOutputAtInput(output, title, text, out, inputs);
}
