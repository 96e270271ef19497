#include "io/temporary_file.h"

#include "io/safe_file.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file's name: this prefix and random letters, short enough to fit beside a
// target of any name the system allows.
constexpr char kTemporaryPrefix[] = ".brindle-";
constexpr int kTemporaryRandomChars = 8;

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

} // namespace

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

bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT ||
           error == ENOSYS || error == EWOULDBLOCK;
}

bool LinkUnnamed(int fd, int folder, const QByteArray& name) {
    if (::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    char proc[40];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, folder, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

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

void ForceNamedTemporaryFiles(bool force) {
    g_forceNamed.store(force, std::memory_order_relaxed);
}
