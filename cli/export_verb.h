#pragma once

#include "cli/verbs.h"

// export MAP [OUT], export -d DIR MAP...: a map's z80 assembler export, its binary form or
// its ZX0-packed form, to OUT or into a folder. Its row is in the table of verbs.cpp.

QList<QCommandLineOption> ExportOptions();
QString CheckExport(const QCommandLineParser& parser);
int RunExport(const QCommandLineParser& parser, CliOutput& output);
