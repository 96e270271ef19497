#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// brindle-cli's verbs. Each is one row of the table in verbs.cpp: its name, what it does,
// its arguments, its options, a usage check that runs before any file is touched, and the
// work itself. A new verb is a new row and its two functions; nothing else changes.

// Where a verb writes: standard output and standard error, as UTF-8 lines.
struct CliOutput {
    QString out;
    QString err;
    // The exit code when standard output can't be written (diff's and merge's is 2).
    int outFailedCode = 1;
};

// Exit codes: 0 success, 1 a failure (its message on standard error), 2 wrong usage.
enum CliExit { kCliSuccess = 0, kCliFailure = 1, kCliUsage = 2 };

struct Verb {
    const char* name;
    const char* summary;   // one line in the tool's help
    const char* arguments; // "MAP [OUT]", as the usage line shows them
    const char* details;   // what the verb's --help adds below its usage
    QList<QCommandLineOption> (*options)();
    // The usage problem with these positional arguments and options, or an empty text.
    QString (*checkUsage)(const QCommandLineParser& parser);
    int (*run)(const QCommandLineParser& parser, CliOutput& output);
};

const QList<Verb>& Verbs();
const Verb* FindVerb(const QString& name);

// The whole tool on its arguments (the program name first). Touches no file before the
// usage is checked.
int RunCli(const QStringList& arguments, CliOutput& output);

// What the verbs share with those of git_verbs.cpp and tileset_verbs.cpp (verb_options.cpp
// holds them, and what the other verbs' rooms share).
// The --tileset option and the tileset it names, or the editor's.
const QCommandLineOption& TilesetCliOption();
QString TilesetPathOf(const QCommandLineParser& parser);
struct Tileset;
bool LoadTilesetOf(const QCommandLineParser& parser, Tileset& tileset, CliOutput& output);
// Reads a map, reporting a failure as every verb does; false then.
struct MapDocument;
bool LoadMapReporting(const QString& path, MapDocument& doc, CliOutput& output);
// The failure line "title: text "path": reason".
void ReportFailure(CliOutput& output, const QString& title, const QString& text,
                   const QString& path, const QString& reason);
// Refuses, reporting it, an output that is the same file as one of `inputs`; true then.
bool RefuseOutputAtAnInput(CliOutput& output, const QString& title, const QString& text,
                           const QString& out, const QStringList& inputs);
