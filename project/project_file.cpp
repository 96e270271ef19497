#include "project/project_file.h"

#include "io/safe_file.h"

#include <QDir>

bool WriteProjectFile(const QString& path, const QByteArray& bytes, QString* error) {
    return WriteFileSafely(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

QString ProjectFilePath(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}
