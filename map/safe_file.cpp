#include "map/safe_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Writes the whole file in place, for a target whose folder allows no temporary file beside
// it. The content is made in memory first, so a writer that gives up leaves the old file as
// it was; a failure once the file has been emptied leaves it incomplete, and is reported.
bool WriteInPlace(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray& bytes = buffer.data();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write) {
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat target {};
    const bool exists = ::stat(name.constData(), &target) == 0;
    // Renaming over a folder fails anyway; renaming over a read-only file would succeed,
    // yet such a file must not be replaced. A file without any write permission bit is
    // read-only for root too.
    if (exists && (S_ISDIR(target.st_mode) || (target.st_mode & 0222) == 0 ||
                   ::access(name.constData(), W_OK) != 0))
        return false;
    QSaveFile file(path);
    // Never write in place while a temporary file can be made: a failure must leave the old
    // file as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // No temporary file beside the target (a folder that is not writable): a writable
        // regular file is then rewritten in place.
        if (exists && S_ISREG(target.st_mode))
            return WriteInPlace(path, write);
        return false;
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
    if (!write(file) || !file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}
