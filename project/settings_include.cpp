#include "project/settings_include.h"

#include "io/error.h"
#include "io/file_primitives.h"
#include "io/regular_file.h"
#include "project/project_file.h"
#include "project/project_texts.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <utility>

QString SettingsIncludePath(const QString& folder) {
    return ProjectFilePath(folder, QStringLiteral("settings.inc"));
}

QString ResolveProjectPath(const QByteArray& stored, const QString& folder) {
    if (stored.isEmpty() || stored.contains('\0'))
        return QString();
    QString path = QString::fromLatin1(stored);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The start map lives in the project: nothing from the root (a slash or a backslash first,
    // "\\server\share" too), no drive ("C:\", "c:"), no way up ("..").
    const bool drive = path.size() >= 2 && path[1] == QLatin1Char(':') &&
                       path[0].unicode() < 0x80 && path[0].isLetter();
    if (path.startsWith(QLatin1Char('/')) || drive ||
        path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return ProjectFilePath(folder, path);
}

namespace {

// The first line of the start map, its name in a .map file; false when it cannot be read.
bool ReadMapNameLine(const QString& path, QByteArray& line) {
    if (path.isEmpty())
        return false;
    // Only a regular file: opening a FIFO would wait for a writer.
    QFile map(path);
    if (!OpenRegularFile(map))
        return false;
    line = ReadLine(map);
    return true;
}

// The game's name for the direction, or an empty text for a value that is none.
QByteArray DirectionName(int32_t direction) {
    switch (direction) {
    case int32_t(PlayerDirection::Down):
        return "player_down";
    case int32_t(PlayerDirection::Left):
        return "player_left";
    case int32_t(PlayerDirection::Up):
        return "player_up";
    case int32_t(PlayerDirection::Right):
        return "player_right";
    default:
        return QByteArray();
    }
}

QByteArray DirectionLine(int32_t direction) {
    switch (direction) {
    case int32_t(PlayerDirection::Down):
        return "#define new_game_direction\tplayer_down";
    case int32_t(PlayerDirection::Left):
        return "#define new_game_direction\t(player_left)";
    case int32_t(PlayerDirection::Up):
        return "#define new_game_direction\tplayer_up";
    case int32_t(PlayerDirection::Right):
        return "#define new_game_direction\t(player_right)";
    default:
        return QByteArray();
    }
}

} // namespace

QByteArray DotSettingsMapLabel(const QByteArray& name) {
    return "map_" + name;
}

QByteArray SettingsIncludeText(const ProjectSettings& settings, const QString& folder) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // Cells become pixels: a tile is 8 pixels wide. In 64 bits, so nothing overflows.
    const auto pixels = [](int32_t cells) { return QByteArray::number(int64_t(cells) * 8); };
    WriteLine(out, "#define new_game_x\t" + pixels(settings.new_game_x));
    WriteLine(out, "#define new_game_y\t" + pixels(settings.new_game_y));
    WriteLine(out, "#define new_game_offset_x\t" + pixels(settings.new_game_offset_x));
    WriteLine(out, "#define new_game_offset_y\t" + pixels(settings.new_game_offset_y));
    QByteArray mapName;
    if (ReadMapNameLine(ResolveProjectPath(settings.new_game_map, folder), mapName))
        WriteLine(out, "#define new_game_map\t" + DotSettingsMapLabel(mapName));
    WriteText(out, DirectionLine(settings.new_game_direction));
    return bytes;
}

bool WriteSettingsInclude(const ProjectSettings& settings, const QString& folder, QString* error) {
    return WriteProjectFile(SettingsIncludePath(folder), SettingsIncludeText(settings, folder),
                            error);
}

bool SettingsIncludeTextIn(AsmSyntax syntax, const ProjectSettings& settings, const QString& folder,
                           QByteArray* out, QString* error) {
    if (syntax == AsmSyntax::Dot) {
        *out = SettingsIncludeText(settings, folder);
        return true;
    }
    const auto pixels = [](int32_t cells) { return QByteArray::number(int64_t(cells) * 8); };
    QList<std::pair<QByteArray, QByteArray>> symbols = {
        {"new_game_x", pixels(settings.new_game_x)},
        {"new_game_y", pixels(settings.new_game_y)},
        {"new_game_offset_x", pixels(settings.new_game_offset_x)},
        {"new_game_offset_y", pixels(settings.new_game_offset_y)},
    };
    QByteArray mapName;
    QByteArray mapLabel;
    if (ReadMapNameLine(ResolveProjectPath(settings.new_game_map, folder), mapName)) {
        QString reason;
        if (!AsmMapLabel(syntax, mapName, &mapLabel, &reason))
            return Fail(error, kStartMapNoLabelReason.arg(
                                   QString::fromLatin1(settings.new_game_map), reason));
        symbols.append({"new_game_map", mapLabel});
    }
    const QByteArray direction = DirectionName(settings.new_game_direction);
    if (!direction.isEmpty())
        symbols.append({"new_game_direction", direction});

    // The line end of the syntax's data lines, as the map's file has it.
    const QByteArray end = AsmLineEnd(syntax);
    QByteArray text;
    const bool c = syntax == AsmSyntax::C;
    if (c) {
        text += "#ifndef BRINDLE_SETTINGS_INC" + end + "#define BRINDLE_SETTINGS_INC" + end;
        // The start map's array, so that new_game_map can be used where the map's file is
        // compiled on its own.
        if (!mapLabel.isEmpty())
            text += "extern const unsigned char " + mapLabel + "[];" + end;
    }
    for (const auto& [name, value] : symbols) {
        if (syntax == AsmSyntax::Db)
            text += name + ":\tequ\t" + value + end;
        else if (syntax == AsmSyntax::Sdas)
            text += name + " = " + value + end;
        else
            text += "#define " + name + '\t' + value + end;
    }
    if (c)
        text += "#endif" + end;
    *out = text;
    return true;
}

bool WriteSettingsIncludeIn(AsmSyntax syntax, const ProjectSettings& settings,
                            const QString& folder, QString* error) {
    QByteArray text;
    return SettingsIncludeTextIn(syntax, settings, folder, &text, error) &&
           WriteProjectFile(SettingsIncludePath(folder), text, error);
}
