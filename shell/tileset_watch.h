#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// Watches the tileset file, its folder and the folder above it, so that the file is followed
// when it is written in place, replaced by a rename, or its whole folder is removed, renamed
// or replaced (a branch checkout, an unpacked art pack): a new folder of that name is watched
// as soon as it appears.
//
// On Linux it reads the kernel's file events (inotify) and tells when a writer has finished:
// the file closed after writing, renamed into place, or found in a folder that just appeared.
// Writes without a close yet (a writer that keeps the file open and writes in bursts) are
// told as changes. Where the kernel's events are not to be had, the toolkit's watcher tells
// every change as a change, and the reader lets them settle.
class TilesetWatch : public QObject {
    Q_OBJECT
  public:
    enum class Source { KernelEvents, ToolkitWatcher };

    // `preferred` is what to use where it can be had: the kernel's events fall back to the
    // toolkit's watcher when the system has none.
    TilesetWatch(const QString& path, Source preferred = Source::KernelEvents,
                 QObject* parent = nullptr);
    ~TilesetWatch() override;

    Source source() const { return source_; }
    // The absolute paths watched now: of the file, its folder and the folder above it, as far
    // as they exist.
    QStringList watchedPaths() const;

  signals:
    // A writer has finished: the file may be read now.
    void finished();
    // Something changed that a writer may not have finished yet.
    void changed();

  private:
    void readEvents();
    // Watches what exists now under the three names; true when the file's folder is another
    // one than before and holds the file.
    bool watchKernel();
    void watchToolkit();

    QString file_, folder_, project_;  // absolute paths
    QByteArray fileName_, folderName_; // the last components, as the kernel names them
    Source source_ = Source::ToolkitWatcher;
    int inotify_ = -1;
    int projectWatch_ = -1, folderWatch_ = -1, fileWatch_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
};
