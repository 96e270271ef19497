#pragma once

#include "map/document_state.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The number shared by a command's menu item and its toolbar button. 16 is not a command.
enum class CommandId {
    New = 1,
    Open = 2,
    Save = 3,
    SaveAs = 4,
    Export = 5,
    ExportAs = 6,
    Close = 7,
    Quit = 8,
    Grid = 9,
    MapParameters = 10,
    Screenshot = 11,
    ProjectParameters = 12,
    CreaturesEditor = 13,
    AttacksEditor = 14,
    About = 15,
    Pen = 17,
    Square = 18,
    Fill = 19,
    Zoom1 = 20,
    Zoom2 = 21,
    Zoom3 = 22,
};

enum class ButtonKind { None, Push, Toggle };

// When a command can be chosen: always, while a map is open, or while the open map has
// changes that are not saved (Save alone).
enum class EnabledWhen { Always, MapOpen, MapUnsaved };

struct CommandInfo {
    constexpr CommandInfo(CommandId id, const char* label, const char* icon, ButtonKind button,
                          EnabledWhen enabledWhen)
        : id(id), label(label), icon(icon), button(button), enabledWhen(enabledWhen),
          enabledAtStartUp(enabledWhen == EnabledWhen::Always) {}

    CommandId id;
    const char* label; // menu text and tooltip
    const char* icon;  // resource file name under :/icons/
    ButtonKind button;
    EnabledWhen enabledWhen;
    bool enabledAtStartUp; // no map is open at start-up
};

// Every command, in the order of the command table.
const std::vector<CommandInfo>& Commands();
// The row of a command; every CommandId has one.
const CommandInfo& FindCommand(CommandId id);

// One place in a menu or on the toolbar: a command, or a separator line (kSeparator).
using BarEntry = std::optional<CommandId>;
inline constexpr BarEntry kSeparator = std::nullopt;

struct MenuInfo {
    const char* title;
    std::vector<BarEntry> items;
};
const std::vector<MenuInfo>& Menus();
const std::vector<BarEntry>& ToolbarLayout();

// The commands that need an open map: all but those enabled always.
const std::vector<CommandId>& MapCommands();
// Whether the command can be chosen while the document is in `state`.
bool CommandEnabledIn(CommandId id, DocumentState state);

// The toggle buttons of which exactly one is pressed while a map is open.
inline constexpr std::array<CommandId, 3> kToolCommands = {CommandId::Pen, CommandId::Square,
                                                           CommandId::Fill};
inline constexpr std::array<CommandId, 3> kZoomCommands = {CommandId::Zoom1, CommandId::Zoom2,
                                                           CommandId::Zoom3};

// "Zorvik Quillfen editor v0.1 - 09/05/13 21h30" followed by the credit.
QString AboutText();
// Formats seconds since 1970-01-01 00:00 UTC by a pattern of %dd %mm %yy %hh %ii (no time zone).
QString FormatBuildTime(qint64 seconds, const QString& pattern);
// The date the About text shows, always the same: 09/05/13 21h30, in seconds since
// 1970-01-01 00:00 UTC. It is not the time the program was built.
constexpr qint64 kAboutDate = 1368135052;
