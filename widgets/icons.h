#pragma once

#include <QIcon>
#include <QString>

// An icon of the editor's own artwork by its file name ("new.png"), from the editor's
// resources: the commands' icons, the list windows' buttons and the direction list's entries.
QIcon LoadIcon(const QString& fileName);
// The program icon at 16, 24, 32 and 48 pixels.
QIcon ProgramIcon();
