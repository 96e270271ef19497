/*
 * Builds icons from the resources under :/icons/, the program icon from four pixel sizes.
 */
#include "shell/icons.h"

QIcon LoadIcon(const QString& fileName) {
    return QIcon(QStringLiteral(":/icons/") + fileName);
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/icons/brindle-%1.png").arg(size), QSize(size, size));
    return icon;
}
