#pragma once

#include "cli/verbs.h"

// The verbs that let git diff and merge maps: diff, cells and merge. Their rows are in the
// table of verbs.cpp.
//
// diff A B [--png OUT] [--tileset PATH]: exit 0 for the same maps, 1 for different ones, 2
// for wrong usage or a map or tileset that can't be read or a picture that can't be written.
// cells MAP: the map as text (map/map_cells.h) on standard output, for git's textconv.
// merge BASE OURS THEIRS [-o OUT] [--ours | --theirs]: the three-way merge (map/map_merge.h)
// written to OUT, by default over OURS as git's merge driver expects; exit 0 when clean, 1
// with conflicts (each listed on standard error), 2 for wrong usage or a file that can't be
// read or written.

QList<QCommandLineOption> DiffOptions();
QString CheckDiff(const QCommandLineParser& parser);
int RunDiff(const QCommandLineParser& parser, CliOutput& output);

QList<QCommandLineOption> CellsOptions();
QString CheckCells(const QCommandLineParser& parser);
int RunCells(const QCommandLineParser& parser, CliOutput& output);

QList<QCommandLineOption> MergeOptions();
QString CheckMerge(const QCommandLineParser& parser);
int RunMerge(const QCommandLineParser& parser, CliOutput& output);
