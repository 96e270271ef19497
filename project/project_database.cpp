#include "project/project_database.h"

#include "io/error.h"
#include "io/file_name.h"
#include "project/ini_document.h"
#include "project/project_file.h"
#include "project/project_texts.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

int32_t AttackTable::IndexOf(QByteArrayView key) {
    if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key[0] == '0'))
        return -1;
    int64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= INT32_MAX ? int32_t(value) : -1;
}

AttackRecord& AttackTable::record(const QByteArray& key) {
    auto it = records_.find(key);
    if (it == records_.end()) {
        it = records_.insert(key, AttackRecord{});
        storedAmongEmpty_ += amongEmpty(key);
    }
    return *it;
}

const AttackRecord* AttackTable::find(const QByteArray& key) const {
    static const AttackRecord kEmpty;
    const auto it = records_.constFind(key);
    if (it != records_.constEnd())
        return &*it;
    return amongEmpty(key) ? &kEmpty : nullptr;
}

void AttackTable::resetRecords(int32_t count) {
    // A stored record of that range is dropped: held as empty, it reads as zeros.
    if (!records_.isEmpty())
        records_.removeIf([count](const QHash<QByteArray, AttackRecord>::iterator& it) {
            const int32_t index = IndexOf(it.key());
            return index >= 0 && index < count;
        });
    emptyCount_ = std::max(emptyCount_, count);
    storedAmongEmpty_ = 0;
    for (auto it = records_.cbegin(); it != records_.cend(); ++it)
        storedAmongEmpty_ += amongEmpty(it.key());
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

// The fields of an attack record by the part of their key after "<index>.".
using IntField = int32_t AttackRecord::*;
struct AttackKey {
    QByteArrayView suffix;
    IntField field; // null for the name
};
constexpr AttackKey kAttackKeys[] = {
    {"id", &AttackRecord::id},
    {"name", nullptr},
    {"type", &AttackRecord::type},
    {"state_alteration", &AttackRecord::state_alteration},
    {"pp", &AttackRecord::pp},
    {"power", &AttackRecord::power},
    {"accuracy", &AttackRecord::accuracy},
};

const AttackKey* FindAttackKey(QByteArrayView suffix) {
    for (const AttackKey& key : kAttackKeys)
        if (IniNamesMatch(suffix, key.suffix))
            return &key;
    return nullptr;
}

// "Attacks number" N stores the records "0" to "N" (N + 1 of them, below the bound), each
// from the keys "<i>.id", "<i>.name" and so on, zeros and an empty name where a key is
// missing. Only the entries the group holds are read: a record that none of them names
// costs nothing, however large the count.
void ReadAttacks(IniDocument& ini, AttackTable& attacks) {
    const int32_t number = IniReadInteger(ini, "Attacks number", 0);
    const int32_t count = number < 0 ? 0 : std::min(number, kMaxAttackRecords - 1) + 1;
    attacks.resetRecords(count);
    // Room for the records the entries can hold, so the table is not grown step by step.
    attacks.reserve(attacks.size() + std::min<qsizetype>(count, qsizetype(ini.lines.size())));
    int32_t lastIndex = -1;
    AttackRecord* record = nullptr; // the record of lastIndex
    IniForEachEntry(ini, [&](QByteArrayView key, int line) {
        const qsizetype dot = key.indexOf('.');
        if (dot < 0)
            return;
        const int32_t index = AttackTable::IndexOf(key.first(dot));
        if (index < 0 || index >= count)
            return;
        const AttackKey* field = FindAttackKey(key.sliced(dot + 1));
        if (!field)
            return;
        // A record's keys usually stand together: it is looked up once for them.
        if (index != lastIndex) {
            record = &attacks.record(key.first(dot).toByteArray());
            lastIndex = index;
        }
        if (field->field)
            record->*(field->field) = IniEntryInteger(ini, line);
        else
            record->name = IniEntryText(ini, line);
    });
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
        report.attacksNumberLine = IniReadLineText(ini, "Attacks number");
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
