#pragma once

#include "shell/prompter.h"
#include "view/editor.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

// Answers message boxes and file dialogs from a script and records everything shown.
class ScriptedPrompter : public Prompter {
  public:
    struct Shown {
        QString kind; // "message", "open" or "save"
        QString title;
        QString text; // message text, or the start folder of a file dialog
        Buttons buttons = Buttons::Ok;
        FileFilter filter;
    };

    std::deque<Answer> answers; // for questions; OK-only boxes need none
    std::deque<QString> files;  // for file dialogs; none left means "cancelled"
    std::vector<Shown> shown;
    QWidget* owner = nullptr; // the window the shell said the boxes belong to

    void setOwnerWindow(QWidget* window) override { owner = window; }
    Answer message(const QString& title, const QString& text, Buttons buttons) override;
    QString openFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;
    QString saveFile(const QString& title, const QString& startFolder,
                     const FileFilter& filter) override;

    // "title: text" of every message box, in order.
    QStringList messages() const;
};

// Records what the view logic asked of the windows.
class RecordingViewHost : public ViewHost {
  public:
    QRect updatedView;
    QRect updatedPicker;
    int pickerUpdates = 0;
    QString tileText;
    QImage tileImage;
    QString position;
    int positionWrites = 0;
    std::vector<QRect> pickerScrolls; // every rectangle the picker was to scroll to
    QSize pickerSize;                 // from the last tilesetChanged
    int tileCount = -1;

    void updateMapView(const QRect& rect) override { updatedView |= rect; }
    void updatePicker(const QRect& rect) override {
        updatedPicker |= rect;
        ++pickerUpdates;
    }
    void setStatusTileText(const QString& text) override { tileText = text; }
    void setStatusTileImage(const QImage& image) override { tileImage = image; }
    void setStatusPosition(const QString& text) override {
        position = text;
        ++positionWrites;
    }
    void ensurePickerVisible(const QRect& rect) override { pickerScrolls.push_back(rect); }
    void tilesetChanged(QSize size, int tiles) override {
        pickerSize = size;
        tileCount = tiles;
    }
};

// Runs each test in a fresh temporary working directory.
class InTempDir : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString previous;
};

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);
// A tileset of `count` tiles, 8 pixels wide, tile t filled with TileColour(t).
QImage MakeTilesetImage(int count, int width = 8);
QRgb TileColour(int t);
// An opaque picture with a different colour in nearly every pixel: any misplaced pixel shows,
// and its PNG is far larger than its pixel count, as noise compresses badly.
QImage NoiseImage(int width, int height);
// Files in a folder, for checking that no temporary file was left behind.
QStringList FilesIn(const QString& folder);
// Permissions do not bind root: as root, `body` runs in a child process as the user nobody.
// Returns what `body` returned.
int WithoutPrivileges(const std::function<int()>& body);

// Limits the size of the files this process may write while it lives, as a full disk would:
// writes past the limit fail (SIGXFSZ is ignored meanwhile). Works for root too.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// The bytes of a .map file: the name line, the size and every cell row by row.
QByteArray MapFileBytes(const QByteArray& name, int32_t width, int32_t height,
                        const std::function<int32_t(int32_t x, int32_t y)>& cell);
