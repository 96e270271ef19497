#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct Editor;

// Reads the tileset again when its file changes on disk: written in place, or replaced by a
// rename as paint programs do (its folder is watched for that). The file is read once the
// writes have settled, kSettleMs after the last change seen; a bitmap that cannot be read yet
// changes nothing and waits for the next change. While `mayReload` says no (a dialog or a
// stroke runs) the reload waits, and comes with the first `retry` after them.
class LiveTileset : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSettleMs = 300;

    LiveTileset(Editor& editor, const QString& path, std::function<bool()> mayReload,
                QObject* parent = nullptr);

    // A change was seen: the settle time starts again.
    void noteChange();
    // The writes have settled: what the settle timer runs. Reads the file now, or marks the
    // reload as waiting when it may not run yet.
    void settle();
    // After a command, a dialog or an event of the map: a waiting reload runs if it may now.
    void retry();

    bool waiting() const { return waiting_; }
    bool settling() const { return timer_.isActive(); }
    QStringList watchedPaths() const;

  signals:
    // The editor shows the tileset read again.
    void reloaded();

  private:
    // Watches the file, if it exists, and its folder; a file replaced by a rename is watched
    // again under its name.
    void watch();

    Editor& editor_;
    QString path_;
    std::function<bool()> mayReload_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    bool waiting_ = false;
};
