#pragma once

#include "cli/verbs.h"
#include "io/asm_syntax.h"

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

class QCommandLineParser;
struct MapDocument;
struct Tileset;

// What the rooms of brindle-cli's verbs share: the options, the failure line every verb
// writes, reading a map and the tileset, the usage checks and the refusal of an output that
// is one of the inputs.

extern const QCommandLineOption kHelpOption;
extern const QCommandLineOption kTilesetOption;
extern const QCommandLineOption kLayerOption;
extern const QCommandLineOption kDirectoryOption;
extern const QCommandLineOption kSyntaxOption;
extern const QCommandLineOption kBinaryOption;
extern const QCommandLineOption kPackOption;
extern const QCommandLineOption kVerboseOption;

// A failed file operation as the tool reports it: the file and the system's reason.
struct FileFailure {
    QString path;
    QString reason;
};

// Every failure is one line, "title: text "path": reason": the editor's message with the file
// and what the system said. Returns false, for `return Report(...)`.
bool Report(CliOutput& output, const QString& title, const QString& text,
            const FileFailure& failure);

bool Load(const QString& path, MapDocument& doc, CliOutput& output);

// --syntax: dot when not given. The usage checks have refused an unknown name.
AsmSyntax SyntaxOption(const QCommandLineParser& parser);
// The usage problem of --syntax, or an empty text.
QString CheckSyntaxOption(const QCommandLineParser& parser);

// Refuses, before anything is written, an output that is one of the inputs: the tool never
// asks, and writing would replace the input by its own conversion.
bool RefuseOutputAtInput(CliOutput& output, const QString& title, const QString& text,
                         const QString& out, const QStringList& inputs);

QString TilesetOptionPath(const QCommandLineParser& parser);
// The tileset named by --tileset, or the editor's.
bool LoadTilesetOption(const QCommandLineParser& parser, Tileset& tileset, CliOutput& output);

// The usage problem of fewer than `least` or more than `most` positional arguments, or an
// empty text.
QString CountUsage(const QCommandLineParser& parser, qsizetype least, qsizetype most);
