#pragma once

#include <QString>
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

struct CommandInfo {
    CommandId id;
    const char* label; // menu text and tooltip
    const char* icon;  // resource file name under :/icons/
    ButtonKind button;
    bool enabledAtStartUp;
};

// Every command, in the order of the command table.
const std::vector<CommandInfo>& Commands();
const CommandInfo* FindCommand(int id);

// Menus and toolbar: a separator is written as 0.
struct MenuInfo {
    const char* title;
    std::vector<int> items;
};
const std::vector<MenuInfo>& Menus();
const std::vector<int>& ToolbarLayout();

// The commands that need an open map.
const std::vector<CommandId>& MapCommands();

// "Zorvik Quillfen editor v0.1 - 09/05/13 21h30" followed by the credit.
QString AboutText();
// Formats seconds since 1970-01-01 00:00 UTC by a pattern of %dd %mm %yy %hh %ii (no time zone).
QString FormatBuildTime(qint64 seconds, const QString& pattern);
constexpr qint64 kBuildTime = 1368135052;
