#include "io/safe_file.h"

#include <QFileInfo>
#include <QSaveFile>

QString WithExtension(const QString& path, const QString& extension) {
    return path.contains(extension, Qt::CaseSensitive) ? path : path + extension;
}

bool FileExistsNonEmpty(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

bool ConfirmReplace(Prompter& prompter, const QString& path) {
    if (!FileExistsNonEmpty(path))
        return true;
    return prompter.message(QStringLiteral("Error"),
                            QStringLiteral("File already exists. Replace it ?"),
                            Buttons::YesNo) == Answer::Yes;
}

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write) {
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
    // Flush before committing: a failure to write out the buffer must not be renamed over
    // the target as a cut-short file.
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}
