#include "cli/export_verb.h"

#include "cli/cli_texts.h"
#include "cli/verb_options.h"
#include "io/asm_syntax.h"
#include "io/file_name.h"
#include "io/safe_file.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "map/packed_export.h"

#include <QCommandLineParser>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

namespace {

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
} // namespace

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

namespace {

// export MAP OUT
int ExportToFile(const QString& map, const QString& out, const ExportForm& form,
                 CliOutput& output) {
    if (RefuseOutputAtInput(output, kExportFailedTitle, kExportFailedText, out, {map}))
        return kCliFailure;
    MapDocument doc;
    ExportData data;
    return Load(map, doc, output) && ExportBytes(doc, form, map, data, output) &&
                   Export(data, form, out, output)
               ? kCliSuccess
               : kCliFailure;
}

// One map of an export into a folder, read and turned into its bytes.
struct Planned {
    QString map;
    MapDocument doc;
    QString out;
    ExportData data;
};

// Every map that can be read, with its output in `folder` and its bytes; false when one
// can't.
bool PlanFolderExport(const QStringList& maps, const QString& folder, const ExportForm& form,
                      std::vector<Planned>& planned, CliOutput& output) {
    bool allDone = true;
    for (const QString& map : maps) {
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
    return allDone;
}

// Two maps of one name would write one file, the second over the first; an output that is
// one of the maps would replace it. Reports each; true when the batch is refused.
bool RefuseLostMaps(const std::vector<Planned>& planned, const QStringList& maps,
                    CliOutput& output) {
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
                                      maps) ||
                  refused;
    }
    return refused;
}

} // namespace

int RunExport(const QCommandLineParser& parser, CliOutput& output) {
    const QStringList args = parser.positionalArguments();
    const bool toFolder = parser.isSet(kDirectoryOption);
    const ExportForm form = ExportFormOption(parser);
    if (!toFolder && args.size() == 2)
        return ExportToFile(args[0], args[1], form, output);
    // Into a folder: the map folder as the Export command, or DIR. Every map that can be read
    // is exported, unless the batch would lose one: then nothing is written.
    const QString folder = toFolder ? parser.value(kDirectoryOption) : kMapFolder;
    std::vector<Planned> planned;
    bool allDone = PlanFolderExport(args, folder, form, planned, output);
    if (RefuseLostMaps(planned, args, output))
        return kCliFailure;
    // -d makes its folder; the map folder of the Export command is the project's own.
    if (toFolder && !planned.empty() && !MakeFolder(folder, output))
        return kCliFailure;
    for (const Planned& p : planned)
        allDone = Export(p.data, form, p.out, output) && allDone;
    return allDone ? kCliSuccess : kCliFailure;
}
