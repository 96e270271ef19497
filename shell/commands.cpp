/*
 * Describes the commands as data: a table of labels, icons, button kinds and enabled rules, and
 * the menu and toolbar layouts that refer to its rows by CommandId. CommandEnabledIn and
 * MapCommands derive their answers from the rule in a row, so a rule changed in the table reaches
 * both. The lists are built on first use and stay unchanged until the program ends. The rest makes
 * the About text with its fixed date.
 */
#include "shell/commands.h"

#include "shell/shell_texts.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

const std::vector<CommandInfo>& Commands() {
    static const std::vector<CommandInfo> table = {
        {CommandId::New, "New", "new.png", ButtonKind::Push, EnabledWhen::Always},
        {CommandId::Open, "Open...", "open.png", ButtonKind::Push, EnabledWhen::Always},
        {CommandId::Save, "Save", "save.png", ButtonKind::Push, EnabledWhen::MapUnsaved},
        {CommandId::SaveAs, "Save as...", "save_as.png", ButtonKind::Push, EnabledWhen::MapOpen},
        {CommandId::Export, "Export...", "export.png", ButtonKind::Push, EnabledWhen::MapOpen},
        {CommandId::ExportAs, "Export as...", "export_as.png", ButtonKind::Push,
         EnabledWhen::MapOpen},
        {CommandId::Close, "Close", "close.png", ButtonKind::Push, EnabledWhen::MapOpen},
        {CommandId::Quit, "Quit", "quit.png", ButtonKind::None, EnabledWhen::Always},
        {CommandId::Pen, "Pen", "pen.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Square, "Square", "square.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Fill, "Fill", "fill.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Zoom1, "Zoom*1", "zoom1.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Zoom2, "Zoom*2", "zoom2.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Zoom3, "Zoom*3", "zoom3.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::Grid, "Grid", "grid.png", ButtonKind::Toggle, EnabledWhen::MapOpen},
        {CommandId::MapParameters, "Map parameters", "map_parameters.png", ButtonKind::Push,
         EnabledWhen::MapOpen},
        {CommandId::Screenshot, "Screenshot", "screenshot.png", ButtonKind::Push,
         EnabledWhen::MapOpen},
        {CommandId::ProjectParameters, "Project parameters", "project_parameters.png",
         ButtonKind::Push, EnabledWhen::Always},
        {CommandId::CreaturesEditor, "Zorviks editor", "creatures.png", ButtonKind::Push,
         EnabledWhen::Always},
        {CommandId::AttacksEditor, "Attacks editor", "attacks.png", ButtonKind::Push,
         EnabledWhen::Always},
        {CommandId::About, "About...", "about.png", ButtonKind::None, EnabledWhen::Always},
    };
    return table;
}

const CommandInfo& FindCommand(CommandId id) {
    const std::vector<CommandInfo>& table = Commands();
    const auto it =
        std::find_if(table.begin(), table.end(), [id](const CommandInfo& c) { return c.id == id; });
    // The result isn't compared with end(), so a new CommandId needs its row in Commands() before
    // anything looks it up.
    return *it; // the table holds every command
}

const std::vector<MenuInfo>& Menus() {
    using enum CommandId;
    static const std::vector<MenuInfo> menus = {
        {"File", {New, Open, Save, SaveAs, Export, ExportAs, Close, kSeparator, Quit}},
        {"Tools",
         {Pen, Square, Fill, kSeparator, Zoom1, Zoom2, Zoom3, Grid, kSeparator, MapParameters,
          Screenshot, kSeparator, ProjectParameters, CreaturesEditor, AttacksEditor}},
        {"Help", {About}},
    };
    return menus;
}

// Leaves out Quit and About, the two commands whose ButtonKind is None; a command added here needs
// another button kind in its row.
const std::vector<BarEntry>& ToolbarLayout() {
    using enum CommandId;
    // One group of buttons a line, as the separators part them.
    // clang-format off
    static const std::vector<BarEntry> layout = {
        New, Open, Save, SaveAs, Export, ExportAs, Close, kSeparator,
        Pen, Square, Fill, kSeparator,
        Zoom1, Zoom2, Zoom3, Grid, kSeparator,
        MapParameters, Screenshot, kSeparator,
        ProjectParameters, CreaturesEditor, AttacksEditor};
    // clang-format on
    return layout;
}

const std::vector<CommandId>& MapCommands() {
    // The lambda runs once, on the first call. Save is included too, since its rule MapUnsaved
    // also differs from Always.
    static const std::vector<CommandId> ids = [] {
        std::vector<CommandId> map;
        for (const CommandInfo& c : Commands())
            if (c.enabledWhen != EnabledWhen::Always)
                map.push_back(c.id);
        return map;
    }();
    return ids;
}

// With a map open and nothing unsaved, Save gives false while SaveAs gives true; in NoMap both
// give false.
bool CommandEnabledIn(CommandId id, DocumentState state) {
    switch (FindCommand(id).enabledWhen) {
    case EnabledWhen::Always:
        return true;
    case EnabledWhen::MapOpen:
        return state != DocumentState::NoMap;
    case EnabledWhen::MapUnsaved:
        return state == DocumentState::Unsaved;
    }
    // Reached only by a rule value outside the enumerators; the switch has no default, so a
    // compiler can warn about a new rule left out.
    return false;
}

QString FormatBuildTime(qint64 seconds, const QString& pattern) {
    // UTC keeps the result the same on every computer, whatever its time zone.
    const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    // Pads to two digits: 9 becomes "09".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out = pattern;
    // Each replacement inserts digits alone, so none can create a marker for a later one, and a
    // pattern without markers comes back as it is.
    out.replace(QLatin1String("%dd"), two(t.date().day()));
    out.replace(QLatin1String("%mm"), two(t.date().month()));
    // 2013 % 100 gives "13", and 2005 gives "05".
    out.replace(QLatin1String("%yy"), two(t.date().year() % 100));
    out.replace(QLatin1String("%hh"), two(t.time().hour()));
    out.replace(QLatin1String("%ii"), two(t.time().minute()));
    return out;
}

// kAboutDate is 15834 days and 77452 seconds after the epoch: 9 May 2013, 21:30:52.
// FormatBuildTime has no marker for seconds, so the 52 is dropped.
QString AboutText() {
    return kAboutHeading + FormatBuildTime(kAboutDate, kAboutDatePattern) + kAboutCredit;
}
