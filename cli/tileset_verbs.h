#pragma once

#include "cli/verbs.h"

// brindle-cli's verbs that make tilesets and projects: their rows in the verb table call these.

// tileset IMAGE OUT.bmp, tileset --columns N TILESET OUT.png
QList<QCommandLineOption> TilesetVerbOptions();
QString CheckTilesetVerb(const QCommandLineParser& parser);
int RunTilesetVerb(const QCommandLineParser& parser, CliOutput& output);

// new-project DIR [--tileset IMAGE]
QList<QCommandLineOption> NewProjectOptions();
QString CheckNewProject(const QCommandLineParser& parser);
int RunNewProject(const QCommandLineParser& parser, CliOutput& output);
