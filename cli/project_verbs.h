#pragma once

#include "cli/verbs.h"

// The verbs on the project: settings (settings.inc from data.ini) and check (what would break
// the game's build). Their rows are in the table of verbs.cpp.

QList<QCommandLineOption> SyntaxOptions();
QString CheckSettings(const QCommandLineParser& parser);
int RunSettings(const QCommandLineParser& parser, CliOutput& output);

QList<QCommandLineOption> CheckOptions();
QString CheckAnyMaps(const QCommandLineParser& parser);
int RunCheck(const QCommandLineParser& parser, CliOutput& output);
