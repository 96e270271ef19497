#pragma once

#include <QByteArray>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// The temporary file that WriteFileSafely writes before it takes the target's place: unnamed
// (O_TMPFILE) where the file system allows, else named (".brindle-" and eight random letters)
// and locked (flock) by its writer until its rename; and the removal of the named ones that
// writers killed before their rename left behind. Folders are given as descriptors.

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

// Makes a new, empty, named temporary file in the folder and takes its lock, which tells
// other writers that it is at work; -1 with errno when none can be made. A file whose lock
// was taken away before this writer got it (a sweep that found it unlocked and removed it) is
// given up for another name.
int CreateNamedTemporary(int folder, mode_t mode, QByteArray& name);

// Opens an unnamed file in the folder (O_TMPFILE), locked: a write killed before it is linked
// leaves nothing behind. -1 with errno when the folder's file system has none.
int CreateUnnamedTemporary(int folder, mode_t mode);

// Whether an unnamed file could not be made only because the system or its file system has
// none (the named one is used then), rather than for a reason the named one would meet too.
bool UnnamedUnsupported(int error);

// Gives the unnamed file `fd` the name `name` in the folder: by the descriptor itself where
// the system lets this process, else through its entry in /proc.
bool LinkUnnamed(int fd, int folder, const QByteArray& name);

// Links the unnamed file under a new temporary name of the folder; false with errno.
bool LinkUnderTemporaryName(int fd, int folder, QByteArray& name);

// Removes the temporary files that writers killed before their rename left in the folder:
// those of this user, of the temporary name's exact form, regular files, whose lock nobody
// holds (every writer holds its file's lock from its making to its rename, and the system lets
// go of it when the writer ends, however it ends). `keep` is never touched.
void RemoveStaleTemporaries(int folder, const QByteArray& keep);
