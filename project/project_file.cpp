#include "project/project_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Renaming over a folder fails anyway; renaming over a read-only file would succeed,
    // yet such a file must not be replaced.
    if (info.isDir() || (info.exists() && !info.isWritable()))
        return false;
    QSaveFile file(path);
    // Never write in place: a failure must leave the old file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

QString ProjectFilePath(const QString& folder, const QString& name) {
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}
