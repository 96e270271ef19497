#include "cli/check.h"

#include "cli/cli_texts.h"

#include "io/error.h"
#include "io/file_primitives.h"
#include "io/regular_file.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/map_texts.h"
#include "project/project_database.h"
#include "project/settings_include.h"
#include "view/tileset.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>

namespace {

// Both texts go in with a single arg() call, so a "%2" inside a file name stays as it is instead
// of being filled in.
QString Line(const QString& file, const QString& what) {
    return QStringLiteral("%1: %2").arg(file, what);
}

// "1 more cell holds", "5 more cells hold".
QString More(qint64 count, const char* one, const char* many) {
    return QStringLiteral("%1 more %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// How many cells the map file holds after its name line and its size. The editor reads the
// cells missing at the end of a cut-off file as tile 0, so such a file loads.
qint64 CellsInFile(const QString& path) {
    // Returns -1 when the file can't be opened, which the caller must tell apart from 0, a file
    // that ends before its first cell.
    QFile file(path);
    if (!OpenRegularFile(file))
        return -1;
    ReadLine(file); // the name
    // After the name line come 8 bytes of size, then 4 bytes a cell. With 60 bytes in all and a
    // name line of 12, (60 - 12 - 8) / 4 gives 10 cells; a partly written last cell is rounded
    // away, and a file that ends inside the size gives 0.
    return std::max<qint64>(0, file.size() - file.pos() - 8) / 4;
}

// The labels the maps checked so far make, by AsmLabelKey, with the first map of each.
using LabelOwners = QHash<QByteArray, QString>;

// Whether the map is what every export takes: cells and sides that are bytes, a name that
// makes a label of the syntax, and a label no other map makes.
void CheckExportable(const QString& path, const MapDocument& doc, AsmSyntax syntax,
                     LabelOwners& labels, QStringList& problems) {
    QString reason;
    QByteArray binary;
    if (!MapBinaryForm(doc, &binary, &reason))
        problems << Line(path, kCheckNotBytes.arg(reason));
    QByteArray label;
    if (!AsmMapLabel(syntax, doc.name, &label, &reason)) {
        problems << Line(path, reason);
        return;
    }
    const QByteArray key = AsmLabelKey(syntax, label);
    const auto owner = labels.constFind(key);
    if (owner != labels.constEnd()) {
        if (*owner != path) // a map named twice is one map
            problems << Line(path, kCheckLabelClash.arg(QString::fromLatin1(label), *owner));
    } else
        labels.insert(key, path);
}

void CheckMap(const QString& path, const Tileset* tileset, AsmSyntax syntax, LabelOwners& labels,
              QStringList& problems) {
    MapDocument doc;
    QString reason;
    if (!LoadMapFile(path, doc, &reason)) {
        problems << Line(path, QStringLiteral("%1 %2").arg(kMapLoadFailedText, reason));
        return;
    }
    const qint64 cells = qint64(doc.width) * doc.height;
    const qint64 held = CellsInFile(path);
    if (held >= 0 && held < cells)
        problems << Line(path, kCheckCutShort.arg(held).arg(cells));
    CheckExportable(path, doc, syntax, labels, problems);
    if (!tileset)
        return;
    const int tiles = tileset->fullTiles();
    const QString range =
        tiles > 0 ? QStringLiteral("tiles 0 to %1").arg(tiles - 1) : QStringLiteral("no tiles");
    qint64 without = 0;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const int32_t t = doc.tiles.at(x, y);
            if (tileset->hasTile(t))
                continue;
            if (++without <= kCheckLinesPerFile)
                problems << Line(path, kCheckCellWithoutTile.arg(x).arg(y).arg(t).arg(range));
        }
    if (without > kCheckLinesPerFile)
        problems << Line(path, kCheckMoreCellsWithoutTile.arg(
                                   More(without - kCheckLinesPerFile, "cell holds", "cells hold")));
}

// In dot, settings.inc and the export name the start map each their own way.
void CheckStartLabel(const MapDocument& start, QStringList& warnings) {
    QByteArray exported;
    AsmMapLabel(AsmSyntax::Dot, start.name, &exported, nullptr);
    const QByteArray named = DotSettingsMapLabel(start.name);
    if (named != exported)
        warnings << Line(DatabasePath(), kCheckStartLabelCase.arg(QString::fromLatin1(named),
                                                                  QString::fromLatin1(exported)));
}

// With `startLabelWarnings`, also how settings.inc names the start map in dot.
void CheckDatabase(QStringList& problems, QStringList* startLabelWarnings) {
    const QString database = DatabasePath();
    ProjectDatabaseReport report;
    QString reason;
    if (!InspectProjectDatabase(report, QString(), &reason)) {
        problems << Line(database, reason);
        return;
    }
    // The start map, as settings.inc names it.
    const QByteArray& stored = report.settings.new_game_map;
    if (stored.isEmpty()) {
        problems << Line(database, kCheckNoStartMap.arg(QLatin1String(kNewGameMapKey)));
    } else {
        MapDocument start;
        const QString path = ResolveProjectPath(stored);
        // An empty path: a NUL byte, or a way out of the project folder.
        const QString why = stored.contains('\0') ? kNoFileNameReason : kOutsideTheProjectReason;
        if (path.isEmpty() || !LoadMapFile(path, start, &reason))
            problems << Line(database, kCheckStartMapFailed.arg(QString::fromLatin1(stored),
                                                                path.isEmpty() ? why : reason));
        else if (startLabelWarnings)
            CheckStartLabel(start, *startLabelWarnings);
    }
    // The attacks its count announces, quoting the count's line as the file has it (a count
    // beyond the largest number reads as that number, which the file does not say).
    const QString countLine = QString::fromLatin1(report.attacksNumberLine);
    if (report.attacksNumber > kMaxAttackRecords)
        problems << Line(database,
                         kCheckTooManyAttacks.arg(countLine, QString::number(kMaxAttackRecords)));
    const auto& incomplete = report.incompleteAttacks;
    for (size_t i = 0; i < incomplete.size() && i < size_t(kCheckLinesPerFile); ++i) {
        const IncompleteAttack& attack = incomplete[i];
        if (attack.missingKeys.size() == qsizetype(std::size(kAttackKeySuffixes)))
            problems << Line(
                database,
                kCheckAttackMissing.arg(
                    QString::number(attack.index), countLine,
                    QString::number(std::min(report.attacksNumber, kMaxAttackRecords) - 1)));
        else
            problems << Line(database,
                             kCheckAttackIncomplete.arg(attack.index)
                                 .arg(QString::fromLatin1(attack.missingKeys.join(", "))));
    }
    if (incomplete.size() > size_t(kCheckLinesPerFile))
        problems << Line(database,
                         kCheckMoreAttacks.arg(More(qint64(incomplete.size()) - kCheckLinesPerFile,
                                                    "attack is", "attacks are")));
}

} // namespace

QStringList ProjectMaps() {
    QStringList maps;
    // The path is relative, so the result depends on the working directory. A folder that doesn't
    // exist gives an empty list, not an error.
    const QDir folder(kMapFolder);
    // As make's wildcard map/*.map: letter case counts, hidden files are left out, and a map
    // that is a FIFO or a dangling link is listed, to be reported.
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + kMapExtension},
                          QDir::Files | QDir::System | QDir::CaseSensitive, QDir::Name))
        maps << kMapFolder + QLatin1Char('/') + name;
    return maps;
}

CheckReport CheckProject(const QStringList& maps, const QString& tilesetPath, AsmSyntax syntax,
                         bool syntaxGiven) {
    CheckReport report;
    Tileset tileset;
    QString reason;
    const bool withTileset = LoadTileset(tilesetPath, tileset, &reason);
    if (!withTileset)
        report.problems << Line(tilesetPath, reason);
    LabelOwners labels;
    for (const QString& map : maps)
        CheckMap(map, withTileset ? &tileset : nullptr, syntax, labels, report.problems);
    CheckDatabase(report.problems,
                  syntaxGiven && syntax == AsmSyntax::Dot ? &report.warnings : nullptr);
    return report;
}
