// data.ini from bytes: the start-up read and the check's read leave the file as it was and
// agree, the settings written by Project parameters' Ok read back as written, the start map is
// only ever looked for inside the project folder, and the line layer survives any bytes.
#include "project/ini_document.h"
#include "project/project_database.h"
#include "project/settings_include.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString& Folder() {
    static const QString folder = [] {
        // In memory where there is such a folder: every input writes the file twice.
        char shm[] = "/dev/shm/fuzz_data_ini.XXXXXX";
        char tmp[] = "/tmp/fuzz_data_ini.XXXXXX";
        char* name = access("/dev/shm", W_OK) == 0 ? shm : tmp;
        if (!mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name);
    }();
    return folder;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SameSettings(const ProjectSettings& a, const ProjectSettings& b) {
    return a.new_game_map == b.new_game_map && a.new_game_x == b.new_game_x &&
           a.new_game_y == b.new_game_y && a.new_game_offset_x == b.new_game_offset_x &&
           a.new_game_offset_y == b.new_game_offset_y &&
           a.new_game_direction == b.new_game_direction;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument lines;
    lines.contents = bytes;
    lines.lines = IniParse(lines.contents);
    (void)IniSerialize(lines);

    const QString path = DatabasePath(Folder());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    ProjectSettings settings;
    AttackTable attacks;
    if (!LoadProjectDatabase(settings, attacks, Folder()))
        std::abort(); // a readable file is always read
    if (ReadAll(path) != bytes)
        std::abort(); // reading never changes the file
    if (attacks.size() > kMaxAttackRecords)
        std::abort();
    // The check's read agrees with the start-up's and changes nothing either.
    ProjectDatabaseReport report;
    if (!InspectProjectDatabase(report, Folder()) || !SameSettings(report.settings, settings) ||
        ReadAll(path) != bytes)
        std::abort();
    // The count's line, as the check quotes it, is one line of the file itself.
    const QByteArray& countLine = report.attacksNumberLine;
    if (countLine.contains('\r') || countLine.contains('\n') ||
        (!bytes.startsWith("\xEF\xBB\xBF") && !bytes.contains(countLine)))
        std::abort();
    for (const IncompleteAttack& attack : report.incompleteAttacks)
        if (attack.index < 0 || attack.index >= report.attacksNumber ||
            attack.missingKeys.isEmpty())
            std::abort();

    // The start map lives in the project: no path out of its folder is ever opened.
    const QString startMap = ResolveProjectPath(settings.new_game_map, Folder());
    if (!startMap.isEmpty()) {
        const QString inside = startMap.mid(Folder().size() + 1);
        if (!startMap.startsWith(Folder() + QLatin1Char('/')) ||
            inside.startsWith(QLatin1Char('/')) ||
            inside.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            std::abort();
    }
    (void)SettingsIncludeText(settings, Folder());

    ProjectSettings changed = settings;
    changed.new_game_x = settings.new_game_x == 7 ? 8 : 7;
    changed.new_game_map = "map\\fuzz.map";
    if (WriteProjectSettings(changed, Folder())) {
        ProjectSettings again;
        AttackTable attacksAgain;
        if (!LoadProjectDatabase(again, attacksAgain, Folder()) || !SameSettings(again, changed))
            std::abort();
    }
    return 0;
}
