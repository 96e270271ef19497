#include "io/safe_file.h"

#include "io/error.h"
#include "io/file_name.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// The temporary file's name: this prefix and random letters, short enough to fit beside a
// target of any name the system allows.
constexpr char kTemporaryPrefix[] = ".brindle-";
constexpr int kTemporaryRandomChars = 8;

// Closes a descriptor when it goes away, unless released.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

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

std::atomic<bool> g_forceNamed{false};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A name this writer gives its temporary files: the prefix and random letters.
QByteArray TemporaryName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = kTemporaryPrefix;
    for (int i = 0; i < kTemporaryRandomChars; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// Whether `name` has the form TemporaryName gives.
bool IsTemporaryName(const char* name) {
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0 ||
        std::strlen(name) != prefix + kTemporaryRandomChars)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// Makes a new, empty, named temporary file in the folder and takes its lock, which tells
// other writers that it is at work; -1 with errno when none can be made. A file whose lock
// was taken away before this writer got it (a sweep that found it unlocked and removed it) is
// given up for another name.
int CreateNamedTemporary(int folder, mode_t mode, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        Descriptor fd(::openat(folder, name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat mine {
        }, named{};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &mine) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(mine, named))
            return fd.release();
    }
    errno = EEXIST;
    return -1;
}

// Opens an unnamed file in the folder (O_TMPFILE), locked: a write killed before it is linked
// leaves nothing behind. -1 with errno when the folder's file system has none.
int CreateUnnamedTemporary(int folder, mode_t mode) {
    if (g_forceNamed.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    Descriptor fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, mode));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return -1;
    // It is linked through /proc in the end, unless the process may link by the descriptor
    // itself: without /proc the named file is used from the start.
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd.get());
    if (::access(proc, F_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd.release();
}

// Whether an unnamed file could not be made only because the system or its file system has
// none (the named one is used then), rather than for a reason the named one would meet too.
bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT ||
           error == ENOSYS || error == EWOULDBLOCK;
}

// Gives the unnamed file `fd` the name `name` in the folder: by the descriptor itself where
// the system lets this process, else through its entry in /proc.
bool LinkUnnamed(int fd, int folder, const QByteArray& name) {
    if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, folder, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Links the unnamed file under a new temporary name of the folder; false with errno.
bool LinkUnderTemporaryName(int fd, int folder, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        if (LinkUnnamed(fd, folder, name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Removes the temporary files that writers killed before their rename left in the folder:
// those of this user, of the temporary name's exact form, regular files, whose lock nobody
// holds (every writer holds its file's lock from its making to its rename, and the system lets
// go of it when the writer ends, however it ends). `keep` is never touched.
void RemoveStaleTemporaries(int folder, const QByteArray& keep) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (!IsTemporaryName(name) || keep == name)
            continue;
        // Opened for reading, or for writing where its bits allow only that; never followed.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int handle = ::openat(folder, name, O_RDONLY | kFlags);
        if (handle < 0 && errno == EACCES)
            handle = ::openat(folder, name, O_WRONLY | kFlags);
        Descriptor file(handle);
        struct stat st {
        }, named{};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // Held: its writer is at work. Taken: the writer is gone, and the name must still be
        // the file that was locked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, named))
            ::unlinkat(folder, name, 0);
    }
    ::closedir(dir);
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

} // namespace

bool WriteFileSafely(const QString& path, const std::function<bool(QIODevice&)>& write,
                     QString* error) {
    if (path.isEmpty())
        return Fail(error, kNoFileNameReason);
    const QByteArray name = EncodeFileName(path);
    struct stat old {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    // Renaming over a folder fails anyway; renaming over a read-only file would succeed,
    // yet such a file must not be replaced. A file without any write permission bit is
    // read-only for root too.
    if (exists && S_ISDIR(old.st_mode))
        return Fail(error, kIsAFolderReason);
    // A FIFO or a device is not a file to replace: the rename would put a regular file in
    // place of the node.
    if (exists && !S_ISREG(old.st_mode))
        return Fail(error, kNotARegularFileReason);
    if (exists && ((old.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0))
        return Fail(error, kPermissionDeniedReason);

    QByteArray target, folderName, base;
    int linkError = 0;
    if (!FinalTarget(name, target, linkError))
        return Fail(error, qt_error_string(linkError));
    SplitPath(target, folderName, base);
    if (base.isEmpty())
        return Fail(error, kIsAFolderReason);
    Descriptor folder(::open(folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return Fail(error, qt_error_string(errno));

    // What killed writers left here goes first.
    RemoveStaleTemporaries(folder.get(), base);

    // A new file gets the usual permission bits (0666 less the umask); a replacement is made
    // private first and given the old file's bits before anything is written into it. The
    // file is unnamed until it is whole where the file system allows (a write killed before
    // then leaves nothing), else named and locked until its rename, so that a later write
    // knows it stale once its writer is gone.
    const mode_t mode = exists ? 0600 : 0666;
    QByteArray temporary; // the temporary file's name; empty while it has none
    Descriptor fd(CreateUnnamedTemporary(folder.get(), mode));
    if (fd.get() < 0 && UnnamedUnsupported(errno))
        fd.reset(CreateNamedTemporary(folder.get(), mode, temporary));
    if (fd.get() < 0) {
        const int createError = errno;
        // Only a folder the user may not write to leaves the in-place rewrite; a full file
        // system (no inode, no block), a read-only one or any other failure leaves the old
        // file as it was.
        if (exists && (createError == EACCES || createError == EPERM))
            return WriteInPlace(target, write, error);
        return Fail(error, qt_error_string(createError));
    }
    const auto abandon = [&](const QString& reason) {
        if (!temporary.isEmpty())
            ::unlinkat(folder.get(), temporary.constData(), 0);
        return Fail(error, reason);
    };
    // The replacement keeps the old file's owner, group and permission bits, as far as this
    // process may give them (the owner only as root). The owner goes first: a change of owner
    // may clear the set-user-ID and set-group-ID bits.
    if (exists) {
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.get(), uid_t(-1), old.st_gid);
        (void)::fchmod(fd.get(), old.st_mode & 07777);
    }
    {
        QFile file;
        if (!file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return abandon(file.errorString());
        // Flush before committing: a failure to write out the buffer must not be renamed over
        // the target as a cut-short file.
        errno = 0;
        if (!write(file) || !file.flush())
            return abandon(WriteFailureReason(file, errno));
    }
    // On the disk before it takes the target's place, so that a crash leaves the old file or
    // the whole new one. A second descriptor keeps the lock (and the unnamed file) after the
    // first one's close, whose failure (a network file system's late write error) must be
    // seen before the rename.
    Descriptor held(::dup(fd.get()));
    if (held.get() < 0 || ::fdatasync(fd.get()) != 0 || ::close(fd.release()) != 0)
        return abandon(qt_error_string(errno));
    if (temporary.isEmpty()) {
        // A new file takes its name at once; a name that appeared meanwhile is replaced, as
        // the rename below would.
        if (!exists && LinkUnnamed(held.get(), folder.get(), base))
            return true;
        if (errno != EEXIST && !exists)
            return Fail(error, qt_error_string(errno));
        if (!LinkUnderTemporaryName(held.get(), folder.get(), temporary)) {
            const int linkError = errno;
            temporary.clear();
            return Fail(error, qt_error_string(linkError));
        }
    }
    if (::renameat(folder.get(), temporary.constData(), folder.get(), base.constData()) != 0)
        return abandon(qt_error_string(errno));
    return true;
}

void ForceNamedTemporaryFiles(bool force) {
    g_forceNamed.store(force, std::memory_order_relaxed);
}
