/*
 * Supplies the creature list's twelve columns and passes the caller's window on to RunListWindow;
 * no creature data is read here.
 */
#include "project/creature_list_window.h"

#include "project/list_window.h"

void RunCreatureListWindow(QWidget* mainWindow) {
    // QStringLiteral builds each title's data at compile time, so it takes a string literal, not a
    // variable.
    RunListWindow(mainWindow, {{QStringLiteral("Sprite"), 50},
                               {QStringLiteral("ID"), 30},
                               {QStringLiteral("Name"), 60},
                               {QStringLiteral("HP base"), 60},
                               {QStringLiteral("ATK base"), 60},
                               {QStringLiteral("DEF base"), 60},
                               {QStringLiteral("EXP base"), 60},
                               {QStringLiteral("Type 1"), 60},
                               {QStringLiteral("Type 2"), 60},
                               {QStringLiteral("EXP curve"), 80},
                               {QStringLiteral("Attacks"), 60},
                               {QStringLiteral("LVL to evolve"), 80}});
}
