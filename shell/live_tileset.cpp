/*
 * Turns a burst of file system notices into one tileset reload: a notice renews the watches and
 * restarts a single-shot timer, whose timeout asks mayReload_ before reading. A refusal sets
 * waiting_, which lets retry() make another attempt.
 */
#include "shell/live_tileset.h"

#include "view/tileset_reload.h"

#include <QFileInfo>

LiveTileset::LiveTileset(Editor& editor, const QString& path, std::function<bool()> mayReload,
                         QObject* parent)
    : QObject(parent), editor_(editor), path_(path), mayReload_(std::move(mayReload)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kSettleMs);
    connect(&timer_, &QTimer::timeout, this, &LiveTileset::settle);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LiveTileset::noteChange);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LiveTileset::noteChange);
    watch();
}

QStringList LiveTileset::watchedPaths() const {
    return watcher_.files() + watcher_.directories();
}

void LiveTileset::watch() {
    const QFileInfo file(path_);
    const QString folder = file.absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher_.addPath(folder);
    const QString name = file.absoluteFilePath();
    if (!watcher_.files().contains(name) && file.isFile())
        watcher_.addPath(name);
}

void LiveTileset::noteChange() {
    // A rename over the file ends the watch on the old one.
    watch();
    // Starting a running timer restarts it: changes at 0 and 200 ms settle at 500 ms, not at 300.
    timer_.start();
}

void LiveTileset::settle() {
    // retry() can lead here while the timer still runs; stopping it keeps the same change from
    // being read twice.
    timer_.stop();
    watch();
    if (mayReload_ && !mayReload_()) {
        waiting_ = true;
        return;
    }
    waiting_ = false;
    // A bitmap still being written, or damaged, is left for the next change; nothing is shown.
    if (ReloadTileset(editor_, path_))
        emit reloaded();
}

void LiveTileset::retry() {
    if (waiting_)
        settle();
}
