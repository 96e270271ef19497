#include "io/safe_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

QString WithExtension(const QString& path, const QString& extension) {
    return path.contains(extension, Qt::CaseSensitive) ? path : path + extension;
}

bool FileExistsNonEmpty(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write,
                     QString* error) {
    if (path.isEmpty())
        return Fail(error, QStringLiteral("No file name"));
    const QFileInfo info(path);
    // Renaming over a folder fails anyway; renaming over a read-only file would succeed,
    // yet such a file must not be replaced.
    if (info.isDir())
        return Fail(error, QStringLiteral("Is a folder"));
    if (info.exists() && !info.isWritable())
        return Fail(error, QStringLiteral("Permission denied"));
    QSaveFile file(path);
    // Never write in place: a failure must leave the old file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, file.errorString());
    // Flush before committing: a failure to write out the buffer must not be renamed over
    // the target as a cut-short file.
    errno = 0;
    if (!write(file) || !file.flush()) {
        // A short write (a full disk, a file size limit) leaves the device without an error
        // of its own; the system's reason is then still in errno.
        const int systemError = errno;
        QString reason = file.errorString();
        if (file.error() == QFileDevice::NoError || reason == QLatin1String("Unknown error"))
            reason =
                systemError != 0 ? qt_error_string(systemError) : QStringLiteral("Write failed");
        file.cancelWriting();
        file.commit();
        return Fail(error, reason);
    }
    if (!file.commit())
        return Fail(error, file.errorString());
    return true;
}
