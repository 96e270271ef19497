#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The real executables started as a user's shell starts them, with arguments as bytes
// (QProcess would pass them through QString's UTF-8), and what they open seen through inotify.

// Starts `program` under LANG=`lang` without any other locale variable and without a display
// (QT_QPA_PLATFORM=offscreen); standard output and error go to the files `out` and `err`.
inline pid_t StartProgram(const QByteArray& program, const QList<QByteArray>& args,
                          const char* lang, const QByteArray& out = "/dev/null",
                          const QByteArray& err = "/dev/null") {
    const pid_t child = fork();
    if (child != 0)
        return child;
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& arg : args)
        argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "DISPLAY"})
        unsetenv(variable);
    setenv("LANG", lang, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int outFd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
        _exit(120);
    execv(program.constData(), argv.data());
    _exit(121);
}

// Watches a folder for the opening of one of its files by name.
class FileOpenWatch {
  public:
    explicit FileOpenWatch(const QByteArray& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, folder.constData(), IN_OPEN) >= 0;
    }
    ~FileOpenWatch() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;
    bool watching() const { return watching_; }

    // Whether the file `name` (its bytes) of the folder is opened within `seconds`.
    bool waitForOpen(const QByteArray& name, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (watching_ && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == name)
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_;
    bool watching_ = false;
};

// Ends a program started by StartProgram.
inline void KillProgram(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
