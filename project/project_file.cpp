#include "project/project_file.h"

#include "io/safe_file.h"

bool WriteProjectFile(const QString& path, const QByteArray& bytes, QString* error) {
    return WriteFileSafely(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

QString ProjectFilePath(const QString& folder, const QString& name) {
    // Joined as text: QDir would take a name beginning with ':' for a resource path and
    // return it without the folder.
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
