#include "project/project_database.h"

#include "io/error.h"
#include "io/file_name.h"
#include "project/ini_document.h"
#include "project/project_file.h"
#include "project/project_texts.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

const AttackRecord* AttackTable::find(const QByteArray& key) const {
    const auto it = records_.constFind(key);
    return it == records_.constEnd() ? nullptr : &*it;
}

QString StartMapNameProblem(const QString& fileName) {
    if (fileName.contains(QLatin1Char('\r')) || fileName.contains(QLatin1Char('\n')))
        return kStartMapLineBreakReason;
    for (const char32_t c : fileName.toUcs4()) {
        if (c > 0xFF)
            return kStartMapBeyondLatin1Reason.arg(
                QString::fromUcs4(&c, 1),
                QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QString();
}

QString DatabasePath(const QString& folder) {
    return ProjectFilePath(folder, QStringLiteral("data.ini"));
}

namespace {

// The database as it is created when missing.
void WriteDefaultDatabase(IniDocument& ini) {
    IniSelectGroup(ini, kProjectGroup);
    IniAddComment(ini, "Project settings");
    IniWriteText(ini, kNewGameMapKey, QByteArray());
    for (const char* key :
         {kNewGameXKey, kNewGameYKey, kNewGameOffsetXKey, kNewGameOffsetYKey, kNewGameDirectionKey})
        IniWriteInteger(ini, key, 0);
    IniSelectGroup(ini, "Attacks");
    IniWriteInteger(ini, "Attacks number", 0);
    IniAddComment(ini, "Attacks list");
}

void ReadAttacks(IniDocument& ini, AttackTable& attacks) {
    // Room for the records the count asks for, so the table is not grown step by step.
    const int32_t count = IniReadInteger(ini, "Attacks number", 0);
    if (count >= 0)
        attacks.reserve(attacks.size() + std::min(count, kMaxAttackRecords - 1) + 1);
    // The count is read again before every pass; N stores N + 1 records, below the bound.
    for (int32_t i = 0; i < kMaxAttackRecords && i <= IniReadInteger(ini, "Attacks number", 0);
         ++i) {
        const QByteArray k = QByteArray::number(i);
        AttackRecord& record = attacks.record(k);
        record.id = IniReadInteger(ini, k + ".id", 0);
        record.name = IniReadText(ini, k + ".name", QByteArray());
        record.type = IniReadInteger(ini, k + ".type", 0);
        record.state_alteration = IniReadInteger(ini, k + ".state_alteration", 0);
        record.pp = IniReadInteger(ini, k + ".pp", 0);
        record.power = IniReadInteger(ini, k + ".power", 0);
        record.accuracy = IniReadInteger(ini, k + ".accuracy", 0);
    }
}

void ReadProjectGroup(IniDocument& ini, ProjectSettings& settings) {
    settings.new_game_map = IniReadText(ini, kNewGameMapKey, QByteArray());
    settings.new_game_x = IniReadInteger(ini, kNewGameXKey, 0);
    settings.new_game_y = IniReadInteger(ini, kNewGameYKey, 0);
    settings.new_game_offset_x = IniReadInteger(ini, kNewGameOffsetXKey, 0);
    settings.new_game_offset_y = IniReadInteger(ini, kNewGameOffsetYKey, 0);
    settings.new_game_direction = IniReadInteger(ini, kNewGameDirectionKey, 0);
}

} // namespace

bool LoadProjectDatabase(ProjectSettings& settings, AttackTable& attacks, const QString& folder,
                         QString* error) {
    const QString path = DatabasePath(folder);
    IniDocument ini;
    QString openError;
    if (!IniOpen(ini, path, &openError)) {
        // Only a missing file is made anew: one that exists but can't be read (no permission,
        // a folder, a FIFO, a device, too large) is left as it is.
        struct stat st {};
        if (::stat(EncodeFileName(path).constData(), &st) == 0 || errno != ENOENT)
            return Fail(error, openError);
        if (!IniCreate(ini, path, error))
            return false;
        WriteDefaultDatabase(ini);
    }
    if (IniSelectGroup(ini, kProjectGroup))
        ReadProjectGroup(ini, settings);
    if (IniSelectGroup(ini, "Attacks"))
        ReadAttacks(ini, attacks);
    // Writes the default lines when they were just made; an existing file stays untouched.
    return IniClose(ini, error);
}

bool WriteProjectSettings(const ProjectSettings& settings, const QString& folder, QString* error) {
    IniDocument ini;
    if (!IniOpen(ini, DatabasePath(folder), error))
        return false;
    if (ini.writeDenied)
        return Fail(error, kDatabaseReadOnlyReason);
    const bool hasGroup = IniSelectGroup(ini, kProjectGroup);
    if (hasGroup) {
        IniWriteText(ini, kNewGameMapKey, settings.new_game_map);
        IniWriteInteger(ini, kNewGameXKey, settings.new_game_x);
        IniWriteInteger(ini, kNewGameYKey, settings.new_game_y);
        IniWriteInteger(ini, kNewGameOffsetXKey, settings.new_game_offset_x);
        IniWriteInteger(ini, kNewGameOffsetYKey, settings.new_game_offset_y);
        IniWriteInteger(ini, kNewGameDirectionKey, settings.new_game_direction);
    }
    if (!IniClose(ini, error))
        return false;
    return hasGroup || Fail(error, kNoProjectGroupReason);
}

bool InspectProjectDatabase(ProjectDatabaseReport& report, const QString& folder, QString* error) {
    const QString path = DatabasePath(folder);
    IniDocument ini;
    if (!IniOpen(ini, path, error))
        return false;
    report = ProjectDatabaseReport{};
    if (IniSelectGroup(ini, kProjectGroup))
        ReadProjectGroup(ini, report.settings);
    if (IniSelectGroup(ini, "Attacks")) {
        report.attacksNumber = IniReadInteger(ini, "Attacks number", 0);
        const int32_t announced = std::clamp(report.attacksNumber, 0, kMaxAttackRecords);
        for (int32_t i = 0; i < announced; ++i) {
            IncompleteAttack attack{i, {}};
            for (const char* suffix : kAttackKeySuffixes) {
                const QByteArray key = QByteArray::number(i) + suffix;
                if (!IniHasKey(ini, key))
                    attack.missingKeys << key;
            }
            if (!attack.missingKeys.isEmpty())
                report.incompleteAttacks.push_back(std::move(attack));
        }
    }
    IniClose(ini); // nothing was written: the file stays as it is
    return true;
}
