/*
 * Joins the file watcher to the reload: a change starts a timer, and its timeout or the watcher's
 * finished signal leads to settle, which reads the file or sets a flag for retry.
 */
#include "shell/live_tileset.h"

#include "view/tileset_reload.h"

LiveTileset::LiveTileset(Editor& editor, const QString& path, std::function<bool()> mayReload,
                         QObject* parent, TilesetWatch::Source source)
    : QObject(parent), editor_(editor), path_(path), mayReload_(std::move(mayReload)),
      watch_(path, source) {
    timer_.setSingleShot(true);
    timer_.setInterval(watch_.source() == TilesetWatch::Source::KernelEvents ? kBurstSettleMs
                                                                             : kSettleMs);
    connect(&timer_, &QTimer::timeout, this, &LiveTileset::settle);
    connect(&watch_, &TilesetWatch::changed, this, &LiveTileset::noteChange);
    connect(&watch_, &TilesetWatch::finished, this, &LiveTileset::settle);
}

void LiveTileset::noteChange() {
    // Starting a running timer restarts it: with the 50 ms interval, changes at 0, 30 and 60 ms
    // give one settle at about 110 ms.
    timer_.start();
}

void LiveTileset::settle() {
    timer_.stop();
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
