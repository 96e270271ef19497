#pragma once

#include <QIcon>
#include <QString>

// An icon of the editor's own artwork, by its file name ("new.png").
QIcon LoadIcon(const QString& fileName);
// The program icon at 16, 24, 32 and 48 pixels.
QIcon ProgramIcon();
