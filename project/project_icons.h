#pragma once

#include <QIcon>
#include <QString>

// An icon of the editor's artwork by its file name ("add.png"), from the editor's resources.
QIcon ProjectIcon(const QString& fileName);
