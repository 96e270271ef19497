/*
 * Runs the command line: looks up the first argument in a table of verbs, parses the rest with
 * that verb's options, lets the verb check its usage and then runs it. The same table feeds the
 * help and usage texts, so a row is both what is documented and what is executed. Text is gathered
 * in a CliOutput and the result is an exit code; nothing here prints or exits by itself. The order
 * in RunCli matters: a help request is answered before the usage check, and the verb's work starts
 * only when that check returns an empty text.
 */
#include "cli/verbs.h"

#include "cli/cli_texts.h"
#include "cli/export_verb.h"
#include "cli/git_verbs.h"
#include "cli/map_verbs.h"
#include "cli/project_verbs.h"
#include "cli/tileset_verbs.h"
#include "cli/verb_options.h"

#include <QCommandLineParser>

namespace {

// The version, from the project's VERSION in CMake.
const QString kVersion = QStringLiteral(BRINDLE_VERSION);

// Builds the usage line that opens VerbHelp and that RunCli shows after a mistake in this verb's
// arguments. trimmed() takes off the blank left when arguments is empty: settings has none, so its
// line ends right after the name.
QString VerbUsage(const Verb& verb) {
    return QStringLiteral("usage: %1 %2 %3")
               .arg(kTool, QString::fromLatin1(verb.name), QString::fromLatin1(verb.arguments))
               .trimmed() +
           QStringLiteral("\n");
}

// Puts together usage, summary, details and options, in that order. The options come from the same
// function that RunCli asks for the parser's, so the help lists what is accepted.
QString VerbHelp(const Verb& verb) {
    QString help = VerbUsage(verb) + QString::fromLatin1(verb.summary) + QStringLiteral("\n");
    // details may be empty, as in the screenshot row, but not null, because its first character is
    // read here.
    if (*verb.details)
        help += QStringLiteral("\n") + QString::fromLatin1(verb.details) + QStringLiteral("\n");
    help += QStringLiteral("\noptions:\n");
    // The help option is added here just as RunCli adds it to the parser, so a verb's own list
    // need not hold it.
    QList<QCommandLineOption> options = verb.options();
    options << kHelpOption;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        // Qt keeps the names without dashes; one letter gets one dash and longer names two, so d
        // and directory become "-d, --directory".
        for (const QString& name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString spelled = names.join(QStringLiteral(", "));
        // A plain flag such as --binary has no value name and is shown by its name alone.
        if (!option.valueName().isEmpty())
            spelled += QLatin1Char(' ') + option.valueName();
        // The -20 pads on the right to 20 characters: "-d, --directory DIR" has 19 and gets one
        // blank. A longer spelling is not cut; it pushes its description to the right.
        help += QStringLiteral("  %1  %2\n").arg(spelled, -20).arg(option.description());
    }
    return help;
}

// Lists every verb under one heading. An empty text so far marks the first row, which gets
// "usage:"; the others get six blanks, the same width, so that the tool's name lines up.
QString ToolUsage() {
    QString usage;
    for (const Verb& verb : Verbs()) {
        usage +=
            QStringLiteral("%1 %2 %3 %4")
                .arg(usage.isEmpty() ? QStringLiteral("usage:") : QStringLiteral("      "), kTool,
                     QString::fromLatin1(verb.name), QString::fromLatin1(verb.arguments));
        // Runs before the line feed is added, since a text ending in a line feed would stop the
        // loop at once and keep the blank that empty arguments leave.
        while (usage.endsWith(QLatin1Char(' '))) // a verb without arguments
            usage.chop(1);
        usage += QLatin1Char('\n');
    }
    // Seven blanks: the six of the heading's width and the one that the pattern above puts before
    // the tool's name.
    usage += QStringLiteral("       %1 VERB --help | --help | --version\n").arg(kTool);
    return usage;
}

QString ToolHelp() {
    QString help = QStringLiteral("%1 %2: the Brindle map editor's file operations for build "
                                  "scripts.\n\n")
                       .arg(kTool, kVersion);
    // In the list that follows, names are padded to 12 characters; the longest, new-project, has
    // 11, so the summaries start in one column.
    help += ToolUsage() + QStringLiteral("\nverbs:\n");
    for (const Verb& verb : Verbs())
        help += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(verb.name), -12)
                    .arg(QString::fromLatin1(verb.summary));
    help += QStringLiteral("\nExit status: 0 on success, 1 on a failure (its reason on standard "
                           "error), 2 on wrong usage.\n");
    // For these two, 1 is already an answer about the maps, so a file failure has to be told apart
    // by 2.
    help += QStringLiteral("diff and merge exit with 1 when the maps differ or conflict, and with "
                           "2 when a file can't be read or written.\n");
    return help;
}

// Appends the problem and then the usage text, which must bring its own line end, to the error
// text and returns 2. RunCli passes the whole tool's usage while no verb is known, and the verb's
// own once it is.
int UsageError(CliOutput& output, const QString& problem, const QString& usage) {
    output.err += QStringLiteral("%1: %2\n").arg(kTool, problem) + usage;
    return kCliUsage;
}

} // namespace

// The table is built on the first call and lives until the program ends, so the pointers that
// FindVerb gives out stay valid. It holds function pointers, so building it calls none of the
// verbs' functions.
const QList<Verb>& Verbs() {
    // Values are matched to the fields of Verb by position. The first four are all plain text, so
    // two swapped ones still compile and show up only in the help or as a wrong verb name. The
    // order of the rows is their order in the help. Rows may share a function, as to-tmx and
    // from-tmx share CheckTwoPaths.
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

// Compares the whole name, case included: "Info" or "inf" finds nothing and gives null, which the
// caller must test. The pointer leads into the static table, so it must not be deleted.
const Verb* FindVerb(const QString& name) {
    for (const Verb& verb : Verbs())
        if (name == QLatin1String(verb.name))
            return &verb;
    return nullptr;
}

int RunCli(const QStringList& arguments, CliOutput& output) {
    // The program name comes first, so fewer than two arguments means no verb, and reading
    // arguments[1] below needs this test.
    if (arguments.size() < 2)
        return UsageError(output, kNoVerbGiven, ToolUsage());
    const QString first = arguments[1];
    // These spellings ask about the tool only in this first place; after a verb, -h and --help go
    // to that verb's parser.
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

    // For the arguments brindle-cli, info and a.map, mid(1) leaves info and a.map. The parser
    // skips info as the program's name, so the positional arguments are a.map alone and a count
    // gives 1, not 2. parse() returns false on an unknown option or a missing value, where
    // process() would print and exit, so the error still reaches output.
    QCommandLineParser parser;
    parser.addOption(kHelpOption);
    parser.addOptions(verb->options());
    // The verb stands where the parser expects the program's name.
    if (!parser.parse(arguments.mid(1)))
        return UsageError(output, parser.errorText(), VerbUsage(*verb));
    // Asked before checkUsage, so "export --help" shows the help although no MAP is given. An
    // unknown option beside --help has already been refused by parse().
    if (parser.isSet(kHelpOption)) {
        output.out += VerbHelp(*verb);
        return kCliSuccess;
    }
    // An empty text lets the verb go on; any other ends the call with exit code 2 before run is
    // reached.
    const QString problem = verb->checkUsage(parser);
    if (!problem.isEmpty())
        return UsageError(output, problem, VerbUsage(*verb));
    // The verb's own code goes back unchanged, and 1 need not be a failure: diff's help gives it
    // to maps that differ.
    return verb->run(parser, output);
}
