#include "shell/tileset_watch.h"

#include "io/file_name.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

TilesetWatch::TilesetWatch(const QString& path, Source preferred, QObject* parent)
    : QObject(parent) {
    const QFileInfo file(path);
    file_ = file.absoluteFilePath();
    folder_ = file.absolutePath();
    project_ = QFileInfo(folder_).absolutePath();
    fileName_ = EncodeFileName(file.fileName());
    folderName_ = EncodeFileName(QFileInfo(folder_).fileName());
#ifdef __linux__
    if (preferred == Source::KernelEvents)
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) {
        source_ = Source::KernelEvents;
        notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TilesetWatch::readEvents);
        watchKernel();
        return;
    }
#else
    (void)preferred;
#endif
    source_ = Source::ToolkitWatcher;
    watcher_ = new QFileSystemWatcher(this);
    const auto seen = [this] {
        watchToolkit();
        emit changed();
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, seen);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, seen);
    watchToolkit();
}

TilesetWatch::~TilesetWatch() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

QStringList TilesetWatch::watchedPaths() const {
    if (watcher_)
        return watcher_->files() + watcher_->directories();
    QStringList paths;
    if (fileWatch_ >= 0)
        paths << file_;
    if (folderWatch_ >= 0)
        paths << folder_;
    if (projectWatch_ >= 0)
        paths << project_;
    return paths;
}

void TilesetWatch::watchToolkit() {
    // Watched afresh after every change: a rename over the file or the folder leaves the old
    // watch on what moved away.
    const QStringList old = watcher_->files() + watcher_->directories();
    if (!old.isEmpty())
        watcher_->removePaths(old);
    for (const QString& folder : {project_, folder_})
        if (QFileInfo(folder).isDir())
            watcher_->addPath(folder);
    if (QFileInfo(file_).isFile())
        watcher_->addPath(file_);
}

#ifdef __linux__

namespace {

// Adds or renews a watch on `path`, dropping the previous one when the name now leads to
// another file or folder (or to none): -1 when nothing is there.
int Rewatch(int inotify, int previous, const QString& path, uint32_t mask) {
    const int now = ::inotify_add_watch(inotify, EncodeFileName(path).constData(), mask);
    if (previous >= 0 && previous != now)
        ::inotify_rm_watch(inotify, previous);
    return now < 0 ? -1 : now;
}

} // namespace

bool TilesetWatch::watchKernel() {
    // The folder above sees the tileset's folder come and go; the folder sees the file
    // written, closed, renamed into place; the file itself (followed when it is a link) sees
    // writes to wherever it leads.
    projectWatch_ = Rewatch(inotify_, projectWatch_, project_,
                            IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR);
    const int folderBefore = folderWatch_;
    folderWatch_ = Rewatch(inotify_, folderWatch_, folder_,
                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DELETE |
                               IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    fileWatch_ = Rewatch(inotify_, fileWatch_, file_, IN_CLOSE_WRITE | IN_MODIFY);
    return folderWatch_ >= 0 && folderWatch_ != folderBefore && fileWatch_ >= 0;
}

void TilesetWatch::readEvents() {
    bool done = false, changed = false, rewatch = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const uint32_t mask = event->mask;
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            if (mask & IN_Q_OVERFLOW) {
                // Events were lost: whatever happened is looked at afresh once it settles.
                rewatch = changed = true;
            } else if (event->wd == projectWatch_) {
                rewatch = rewatch || name == folderName_;
            } else if (event->wd == folderWatch_) {
                if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                    rewatch = true;
                else if (name == fileName_) {
                    done = done || (mask & (IN_CLOSE_WRITE | IN_MOVED_TO));
                    changed = changed || (mask & (IN_MODIFY | IN_CREATE));
                    rewatch =
                        rewatch || (mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM));
                }
            } else if (event->wd == fileWatch_) {
                done = done || (mask & IN_CLOSE_WRITE);
                changed = changed || (mask & IN_MODIFY);
                rewatch = rewatch || (mask & IN_IGNORED);
            }
        }
    }
    // A folder that appeared with the file in it (renamed into place, unpacked) is read at
    // once: its file may have been closed before the watch began.
    if (rewatch && watchKernel())
        done = true;
    if (done)
        emit finished();
    else if (changed)
        emit this->changed();
}

#else

bool TilesetWatch::watchKernel() {
    return false;
}

void TilesetWatch::readEvents() {}

#endif
