#include "io/safe_file.h"

#include "io/error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString WithExtension(const QString& path, const QString& extension) {
    return path.contains(extension, Qt::CaseSensitive) ? path : path + extension;
}

bool FileExistsNonEmpty(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() > 0;
}

namespace {

// The reason of a failed write: the device's own, or the system's when the device has none
// (a short write to a full disk or past the file size limit leaves only errno).
QString WriteFailureReason(const QFileDevice& file, int systemError) {
    const QString reason = file.errorString();
    if (file.error() != QFileDevice::NoError && reason != QLatin1String("Unknown error"))
        return reason;
    return systemError != 0 ? qt_error_string(systemError) : kWriteFailedReason;
}

// Writes the whole file in place, for a target whose folder allows no temporary file beside
// it. The content is made in memory first, so a writer that gives up leaves the old file as
// it was; a failure once the file has been emptied leaves it incomplete, and is reported.
bool WriteInPlace(const QString& path, const std::function<bool(QIODevice&)>& write,
                  QString* error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return Fail(error, kWriteFailedReason);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(error, file.errorString());
    const QByteArray& bytes = buffer.data();
    errno = 0;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const int systemError = errno;
    if (!written) {
        const QString reason = WriteFailureReason(file, systemError);
        file.close();
        return Fail(error, reason);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return Fail(error, file.errorString());
    return true;
}

} // namespace

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write,
                     QString* error) {
    if (path.isEmpty())
        return Fail(error, kNoFileNameReason);
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    const bool exists = ::stat(name.constData(), &target) == 0;
    // Renaming over a folder fails anyway; renaming over a read-only file would succeed,
    // yet such a file must not be replaced. A file without any write permission bit is
    // read-only for root too.
    if (exists && S_ISDIR(target.st_mode))
        return Fail(error, kIsAFolderReason);
    // A FIFO or a device is not a file to replace: the rename would put a regular file in
    // place of the node.
    if (exists && !S_ISREG(target.st_mode))
        return Fail(error, kNotARegularFileReason);
    if (exists && ((target.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0))
        return Fail(error, kPermissionDeniedReason);
    QSaveFile file(path);
    // Never write in place while a temporary file can be made: a failure must leave the old
    // file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // No temporary file beside the target (a folder that is not writable): a writable
        // regular file is then rewritten in place.
        if (exists && S_ISREG(target.st_mode))
            return WriteInPlace(path, write, error);
        return Fail(error, file.errorString());
    }
    // The replacement keeps the old file's owner, group and permission bits, as far as this
    // process may give them (the owner only as root). The owner goes first: a change of owner
    // may clear the set-user-ID and set-group-ID bits.
    if (exists) {
        const int fd = int(file.handle());
        if (::fchown(fd, target.st_uid, target.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), target.st_gid);
        (void)::fchmod(fd, target.st_mode & 07777);
    }
    // Flush before committing: a failure to write out the buffer must not be renamed over
    // the target as a cut-short file.
    errno = 0;
    if (!write(file) || !file.flush()) {
        const QString reason = WriteFailureReason(file, errno);
        file.cancelWriting();
        file.commit();
        return Fail(error, reason);
    }
    if (!file.commit())
        return Fail(error, file.errorString());
    return true;
}
