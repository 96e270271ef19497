#include "project/project_icons.h"

// The icons live in a static library: their resource must be registered explicitly.
static void RegisterProjectIconResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

QIcon ProjectIcon(const QString& fileName) {
    RegisterProjectIconResources();
    return QIcon(QStringLiteral(":/icons/") + fileName);
}
