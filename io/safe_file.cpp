#include "io/safe_file.h"

#include "io/error.h"
#include "io/file_name.h"
#include "io/temporary_file.h"

#include <QBuffer>
#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString WithExtension(const QString& path, const QString& extension) {
    return path.contains(extension, Qt::CaseSensitive) ? path : path + extension;
}

bool FileExistsNonEmpty(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && st.st_size > 0;
}

namespace {

// Symbolic links followed before a name counts as looping, as the system does.
constexpr int kMaxLinks = 40;

// The reason of a failed write: the device's own, or the system's when the device has none
// (a short write to a full disk or past the file size limit leaves only errno).
QString WriteFailureReason(const QFileDevice& file, int systemError) {
    const QString reason = file.errorString();
    if (file.error() != QFileDevice::NoError && reason != QLatin1String("Unknown error"))
        return reason;
    return systemError != 0 ? qt_error_string(systemError) : kWriteFailedReason;
}

// The file that a write to `name` replaces: the name itself, or, for a symbolic link, the
// file at the end of its chain of links (the links stay, their target is replaced).
bool FinalTarget(QByteArray name, QByteArray& target, int& error) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = name; // not a link, or nothing there yet
            return true;
        }
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), buffer, sizeof buffer);
        if (length < 0 || length == ssize_t(sizeof buffer)) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        QByteArray next(buffer, length);
        const qsizetype slash = name.lastIndexOf('/');
        if (!next.startsWith('/') && slash >= 0)
            next.prepend(name.left(slash + 1));
        name = next;
    }
    error = ELOOP;
    return false;
}

// `path` split into its folder ("." when it has none) and its last component.
void SplitPath(const QByteArray& path, QByteArray& folder, QByteArray& base) {
    const qsizetype slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    base = path.mid(slash + 1);
}

// Writes all of `bytes` to the descriptor; false with errno when the system takes less.
bool WriteAllBytes(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Writes the whole file in place, for a writable file in a folder that allows no temporary
// file beside it. The content is made in memory first, so a writer that gives up leaves the
// old file as it was; a failure once the file has been emptied leaves it incomplete, and is
// reported.
bool WriteInPlace(const QByteArray& target, const std::function<bool(QIODevice&)>& write,
                  QString* error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!write(buffer))
        return Fail(error, kWriteFailedReason);
    // Opened without waiting (a FIFO put in its place meanwhile) and checked before emptying.
    Descriptor fd(::open(target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0)
        return Fail(error, qt_error_string(errno));
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(error, kNotARegularFileReason);
    if (::ftruncate(fd.get(), 0) != 0 || !WriteAllBytes(fd.get(), buffer.data()) ||
        ::fdatasync(fd.get()) != 0 || ::close(fd.release()) != 0)
        return Fail(error, qt_error_string(errno));
    return true;
}

// Refuses a name that must not be replaced. Renaming over a folder fails anyway; renaming over
// a read-only file would succeed, yet such a file must not be replaced. A file without any
// write permission bit is read-only for root too. A FIFO or a device is not a file to replace:
// the rename would put a regular file in place of the node.
bool CheckReplaceable(const QByteArray& name, bool exists, const struct stat& old, QString* error) {
    if (exists && S_ISDIR(old.st_mode))
        return Fail(error, kIsAFolderReason);
    if (exists && !S_ISREG(old.st_mode))
        return Fail(error, kNotARegularFileReason);
    if (exists && ((old.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0))
        return Fail(error, kPermissionDeniedReason);
    return true;
}

// The file a write to `name` replaces (FinalTarget), its last component `base` and its folder,
// opened.
bool OpenTargetFolder(const QByteArray& name, QByteArray& target, QByteArray& base,
                      Descriptor& folder, QString* error) {
    QByteArray folderName;
    int linkError = 0;
    if (!FinalTarget(name, target, linkError))
        return Fail(error, qt_error_string(linkError));
    SplitPath(target, folderName, base);
    if (base.isEmpty())
        return Fail(error, kIsAFolderReason);
    folder.reset(::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return Fail(error, qt_error_string(errno));
    return true;
}

// The temporary file in the folder: unnamed where the file system allows, else named
// (`temporary` then holds its name); -1 with errno when neither can be made.
int CreateTemporary(int folder, mode_t mode, QByteArray& temporary) {
    const int fd = CreateUnnamedTemporary(folder, mode);
    if (fd < 0 && UnnamedUnsupported(errno))
        return CreateNamedTemporary(folder, mode, temporary);
    return fd;
}

// The replacement keeps the old file's owner, group and permission bits, as far as this
// process may give them (the owner only as root). The owner goes first: a change of owner
// may clear the set-user-ID and set-group-ID bits.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

// Writes the temporary file `fd` through `write` and puts it on the disk, before it takes the
// target's place, so that a crash leaves the old file or the whole new one. `held`, a second
// descriptor, keeps the lock (and the unnamed file) after `fd`'s close, whose failure (a
// network file system's late write error) must be seen before the rename. False with the
// reason.
bool WriteTemporary(Descriptor& fd, Descriptor& held, const std::function<bool(QIODevice&)>& write,
                    QString& reason) {
    {
        QFile file;
        if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            reason = file.errorString();
            return false;
        }
        // Flush before committing: a failure to write out the buffer must not be renamed over
        // the target as a cut-short file.
        errno = 0;
        if (!write(file) || !file.flush()) {
            reason = WriteFailureReason(file, errno);
            return false;
        }
    }
    held.reset(::dup(fd.get()));
    if (held.get() < 0 || ::fdatasync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    return true;
}

// Gives the whole file `held` the target's name `base`. A new unnamed file takes its name at
// once; a name that appeared meanwhile is replaced, as the rename would. Otherwise the file
// (named first, when unnamed) is renamed over the target. False with the reason; `temporary`
// then names the file left to remove, or is empty.
bool PutInPlace(int held, int folder, bool exists, const QByteArray& base, QByteArray& temporary,
                QString& reason) {
    if (temporary.isEmpty()) {
        if (!exists && LinkUnnamed(held, folder, base))
            return true;
        if (errno != EEXIST && !exists) {
            reason = qt_error_string(errno);
            return false;
        }
        if (!LinkUnderTemporaryName(held, folder, temporary)) {
            const int linkError = errno;
            temporary.clear();
            reason = qt_error_string(linkError);
            return false;
        }
    }
    if (::renameat(folder, temporary.constData(), folder, base.constData()) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write,
                     QString* error) {
    if (path.isEmpty())
        return Fail(error, kNoFileNameReason);
    const QByteArray name = EncodeFileName(path);
    struct stat old {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (!CheckReplaceable(name, exists, old, error))
        return false;
    QByteArray target, base;
    Descriptor folder;
    if (!OpenTargetFolder(name, target, base, folder, error))
        return false;

    // What killed writers left here goes first.
    RemoveStaleTemporaries(folder.get(), base);

    // A new file gets the usual permission bits (0666 less the umask); a replacement is made
    // private first and given the old file's bits before anything is written into it. The
    // file is unnamed until it is whole where the file system allows (a write killed before
    // then leaves nothing), else named and locked until its rename, so that a later write
    // knows it stale once its writer is gone.
    const mode_t mode = exists ? 0600 : 0666;
    QByteArray temporary; // the temporary file's name; empty while it has none
    Descriptor fd(CreateTemporary(folder.get(), mode, temporary));
    if (fd.get() < 0) {
        const int createError = errno;
        // Only a folder the user may not write to leaves the in-place rewrite; a full file
        // system (no inode, no block), a read-only one or any other failure leaves the old
        // file as it was.
        if (exists && (createError == EACCES || createError == EPERM))
            return WriteInPlace(target, write, error);
        return Fail(error, qt_error_string(createError));
    }
    if (exists)
        KeepOwnerAndMode(fd.get(), old);
    Descriptor held;
    QString reason;
    if (WriteTemporary(fd, held, write, reason) &&
        PutInPlace(held.get(), folder.get(), exists, base, temporary, reason))
        return true;
    if (!temporary.isEmpty())
        ::unlinkat(folder.get(), temporary.constData(), 0);
    return Fail(error, reason);
}
