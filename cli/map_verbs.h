#pragma once

#include "cli/verbs.h"

// The verbs on one map: screenshot (the map as PNG), info (its name, size and tiles), to-tmx
// and from-tmx (Tiled's TMX maps). Their rows are in the table of verbs.cpp.

// screenshot MAP OUT [--tileset PATH], to-tmx MAP OUT.tmx [--tileset PATH] and
// info MAP [--tileset PATH]
QList<QCommandLineOption> TilesetOptions();
QString CheckScreenshot(const QCommandLineParser& parser);
int RunScreenshot(const QCommandLineParser& parser, CliOutput& output);

QString CheckInfo(const QCommandLineParser& parser);
int RunInfo(const QCommandLineParser& parser, CliOutput& output);

// to-tmx and from-tmx: two paths
QString CheckTwoPaths(const QCommandLineParser& parser);
int RunToTmx(const QCommandLineParser& parser, CliOutput& output);

// from-tmx IN.tmx OUT.map [--layer NAME]
QList<QCommandLineOption> LayerOptions();
int RunFromTmx(const QCommandLineParser& parser, CliOutput& output);
