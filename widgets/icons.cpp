#include "widgets/icons.h"

// The icons live in a static library: their resource must be registered explicitly. Outside
// any namespace, as the registration function it names is.
static void RegisterIconResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

QIcon LoadIcon(const QString& fileName) {
    RegisterIconResources();
    return QIcon(QStringLiteral(":/icons/") + fileName);
}

QIcon ProgramIcon() {
    RegisterIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/icons/brindle-%1.png").arg(size), QSize(size, size));
    return icon;
}
