#include "io/regular_file.h"

#include "io/error.h"
#include "io/file_name.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenRegularFile(QFile& file, QString* error) {
    if (file.isOpen())
        file.close();
    const QByteArray name = EncodeFileName(file.fileName());
    if (name.isEmpty())
        return Fail(error, kNoFileNameReason);
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is cleared again once the
    // file is known to be a regular one.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, qt_error_string(errno));
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Fail(error, S_ISDIR(st.st_mode) ? kIsAFolderReason : kNotARegularFileReason);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(error, file.errorString());
    }
    return true;
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
