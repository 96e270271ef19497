/*
 * Runs the settings and check verbs on the project in the working directory. Settings loads the
 * database and writes the include file from it, stopping at the first failure. Check passes the
 * maps and options on to CheckProject and turns its report into lines and an exit code.
 */
#include "cli/project_verbs.h"

#include "cli/check.h"
#include "cli/cli_texts.h"
#include "cli/verb_options.h"
#include "project/project_database.h"
#include "project/settings_include.h"

#include <QCommandLineParser>

// settings: settings.inc from data.ini, both in the working directory

QList<QCommandLineOption> SyntaxOptions() {
    return {kSyntaxOption};
}

// A bad syntax option is reported before stray arguments; the verb takes no paths at all.
QString CheckSettings(const QCommandLineParser& parser) {
    if (const QString problem = CheckSyntaxOption(parser); !problem.isEmpty())
        return problem;
    return CountUsage(parser, 0, 0);
}

int RunSettings(const QCommandLineParser& parser, CliOutput& output) {
    ProjectSettings settings;
    AttackTable attacks;
    QString reason;
    // The load fills the attacks as well, but only the settings go into the include file. It must
    // succeed first, or a broken database would replace a good include file.
    if (!LoadProjectDatabase(settings, attacks, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kDatabaseFailedText, {DatabasePath(), reason});
        return kCliFailure;
    }
    if (!WriteSettingsIncludeIn(SyntaxOption(parser), settings, QString(), &reason)) {
        Report(output, kSettingsFailedTitle, kSettingsWriteFailedText,
               {SettingsIncludePath(), reason});
        return kCliFailure;
    }
    return kCliSuccess;
}

// check [MAP...] [--tileset PATH]

QList<QCommandLineOption> CheckOptions() {
    return {kTilesetOption, kSyntaxOption};
}

// Any number of maps is accepted, none included, so only the syntax option is checked.
QString CheckAnyMaps(const QCommandLineParser& parser) {
    return CheckSyntaxOption(parser);
}

int RunCheck(const QCommandLineParser& parser, CliOutput& output) {
    QStringList maps = parser.positionalArguments();
    // No maps named means the project's own.
    if (maps.isEmpty())
        maps = ProjectMaps();
    // The last argument says whether the syntax was given, which the value from SyntaxOption alone
    // doesn't show.
    const CheckReport report = CheckProject(maps, TilesetOptionPath(parser), SyntaxOption(parser),
                                            parser.isSet(kSyntaxOption));
    // Problems are printed before warnings, both to standard error.
    for (const QString& line : report.problems + report.warnings)
        output.err += line + QLatin1Char('\n');
    // Warnings alone don't fail the check: 0 problems and 3 warnings still give success.
    return report.problems.isEmpty() ? kCliSuccess : kCliFailure;
}
