/*
 * Hands RunListWindow the attack list's columns, seven pairs of title and number, and keeps no
 * state of its own.
 */
#include "project/attack_list_window.h"

#include "project/list_window.h"

void RunAttackListWindow(QWidget* mainWindow) {
    // The pairs are passed on in the order written here.
    RunListWindow(mainWindow, {{QStringLiteral("ID"), 30},
                               {QStringLiteral("Name"), 60},
                               {QStringLiteral("Type"), 60},
                               {QStringLiteral("State alteration"), 90},
                               {QStringLiteral("Power points"), 90},
                               {QStringLiteral("Power"), 60},
                               {QStringLiteral("Accuracy"), 60}});
}
