#pragma once

#include "shell/tileset_watch.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct Editor;

// Reads the tileset again when its file changes on disk (TilesetWatch: written in place,
// replaced by a rename as paint programs do, or its whole folder replaced). With the kernel's
// file events the file is read as soon as its writer has finished (closed it, or renamed it
// into place); writes without a close are read once they have settled for kBurstSettleMs, so
// that a writer that keeps the file open is followed too. With the toolkit's watcher every
// change settles for kSettleMs. A bitmap that cannot be read yet (cut short) changes nothing
// and waits for the next change. While `mayReload` says no (a dialog or a stroke runs) the
// reload waits, and comes with the first `retry` after them.
class LiveTileset : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSettleMs = 300;
    static constexpr int kBurstSettleMs = 50;

    LiveTileset(Editor& editor, const QString& path, std::function<bool()> mayReload,
                QObject* parent = nullptr,
                TilesetWatch::Source source = TilesetWatch::Source::KernelEvents);

    // A change was seen: the settle time starts again.
    void noteChange();
    // The writes have settled, or the writer has finished: reads the file now, or marks the
    // reload as waiting when it may not run yet.
    void settle();
    // After a command, a dialog or an event of the map: a waiting reload runs if it may now.
    void retry();

    bool waiting() const { return waiting_; }
    bool settling() const { return timer_.isActive(); }
    QStringList watchedPaths() const { return watch_.watchedPaths(); }
    const TilesetWatch& watch() const { return watch_; }

  signals:
    // The editor shows the tileset read again.
    void reloaded();

  private:
    Editor& editor_;
    QString path_;
    std::function<bool()> mayReload_;
    TilesetWatch watch_;
    QTimer timer_;
    bool waiting_ = false;
};
