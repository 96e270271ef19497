#include "shell/file_commands.h"
#include "tests/test_support.h"
#include "view/render.h"
#include "view/screenshot.h"
#include "view/sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void PutLe(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A short 16-bit mono PCM WAV file.
QByteArray MakeWav() {
    const int samples = 400;
    QByteArray out("RIFF");
    PutLe(out, 36 + samples * 2, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);     // PCM
    PutLe(out, 1, 2);     // mono
    PutLe(out, 8000, 4);  // sample rate
    PutLe(out, 16000, 4); // bytes per second
    PutLe(out, 2, 2);     // block align
    PutLe(out, 16, 2);    // bits per sample
    out += "data";
    PutLe(out, samples * 2, 4);
    for (int i = 0; i < samples; ++i)
        PutLe(out, quint32(qint16((i % 40) * 400 - 8000)) & 0xffff, 2);
    return out;
}

// Tells whether a file was opened, which is how playing a sound shows without a device.
class OpenWatch {
  public:
    explicit OpenWatch(const QString& path) {
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    bool opened() {
        char buffer[4096];
        bool any = false;
        while (read(fd_, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

  private:
    int fd_ = -1;
};

// Collects whatever the process writes to stderr while it lives.
class StderrCapture {
  public:
    explicit StderrCapture(const QString& file) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd =
            open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

  private:
    int saved_ = -1;
};

class ScreenshotTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        // A 3 x 2 map at 8 pixels per cell; the view shows it zoomed, with grid and cursor.
        editor.layer = QImage(24, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                editor.layer.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 5));
        editor.state.zoom = 3;
        editor.state.gridVisible = 1;
        editor.state.cursorCell = {1, 1};
        editor.shown.cursorShown = true;
        WriteAll(path("ding.wav"), MakeWav());
    }

    void ExpectScreenshotAt(const QString& name) {
        const QByteArray bytes = ReadAll(path(name));
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << name.toStdString();
        QImage saved;
        ASSERT_TRUE(saved.loadFromData(bytes, "PNG"));
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), editor.layer);
    }

    Editor editor;
    ScriptedPrompter prompter;
};

TEST_F(ScreenshotTest, WritesTheLayerAtEightPixelsPerCellAndPlaysTheSound) {
    OpenWatch sound(path("ding.wav"));
    ASSERT_TRUE(sound.valid());
    prompter.files = {QStringLiteral("shot")};
    SaveScreenshot(editor, prompter);

    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "save");
    EXPECT_EQ(prompter.shown[0].title, "Save as...");
    EXPECT_EQ(prompter.shown[0].text, ""); // the working directory, no file name
    EXPECT_EQ(prompter.shown[0].filter.label, "Image (*.png)");
    EXPECT_EQ(prompter.shown[0].filter.pattern, "*.png");
    ExpectScreenshotAt(QStringLiteral("shot.png"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"ding.wav", "shot.png"}));
    EXPECT_TRUE(sound.opened());
}

TEST_F(ScreenshotTest, CancelWritesNothing) {
    OpenWatch sound(path("ding.wav"));
    SaveScreenshot(editor, prompter); // no file name scripted: the dialog is cancelled
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"ding.wav"}));
    EXPECT_FALSE(sound.opened());
}

// The extension rule and the replace question: save_as_test.cpp, with the other save-as
// commands. Here: what a No does to the sound.
TEST_F(ScreenshotTest, ANoToTheReplaceQuestionWritesAndPlaysNothing) {
    WriteAll(path("b.png"), "keep me");
    OpenWatch sound(path("ding.wav"));
    ASSERT_TRUE(sound.valid());
    prompter.files = {QStringLiteral("b")};
    prompter.answers = {Answer::No};
    SaveScreenshot(editor, prompter);
    EXPECT_EQ(prompter.messages(), QStringList({"Error: File already exists. Replace it ?"}));
    EXPECT_EQ(ReadAll(path("b.png")), "keep me");
    EXPECT_FALSE(sound.opened());
}

TEST_F(ScreenshotTest, AFolderUnderTheNameIsAFailureWithoutMessageOrSound) {
    ASSERT_TRUE(QDir().mkdir(path("shot.png")));
    OpenWatch sound(path("ding.wav"));
    prompter.files = {QStringLiteral("shot")};
    SaveScreenshot(editor, prompter);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(QFileInfo(path("shot.png")).isDir());
    EXPECT_TRUE(QDir(path("shot.png")).isEmpty());
    EXPECT_EQ(FilesIn(dir.path()), QStringList({"ding.wav"}));
    EXPECT_FALSE(sound.opened());
}

// The old file is kept (safe_write_test.cpp); the user hears nothing and sees no box.
TEST_F(ScreenshotTest, AFailedWriteShowsNothingAndPlaysNoSound) {
    editor.layer = NoiseImage(256, 256); // its PNG is far larger than the limit below
    WriteAll(path("shot.png"), "old picture");
    OpenWatch sound(path("ding.wav"));
    prompter.files = {QStringLiteral("shot.png")};
    prompter.answers = {Answer::Yes};
    bool limited = false;
    {
        FileSizeLimit limit(4096); // nothing is checked before the limit is lifted again
        limited = limit.active();
        if (limited)
            SaveScreenshot(editor, prompter);
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(prompter.messages(), QStringList({"Error: File already exists. Replace it ?"}));
    EXPECT_FALSE(sound.opened());
}

TEST_F(ScreenshotTest, SoundProblemsDoNotStopTheScreenshotAndPrintNothing) {
    WriteAll(path("noise.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    ASSERT_TRUE(QDir().mkdir(path("folder.wav")));
    // With no sound device in the tests, even the good file only tries the device.
    const char* sounds[] = {"missing.wav", "noise.wav", "folder.wav", "ding.wav", ""};
    for (const char* sound : sounds) {
        SCOPED_TRACE(sound);
        editor.soundFile = QString::fromLatin1(sound);
        QFile::remove(path("shot.png"));
        prompter.files = {QStringLiteral("shot.png")};
        {
            StderrCapture capture(path("stderr.txt"));
            SaveScreenshot(editor, prompter);
            PlaySoundSync(editor.soundFile);
        }
        EXPECT_EQ(ReadAll(path("stderr.txt")), QByteArray());
        ExpectScreenshotAt(QStringLiteral("shot.png"));
    }
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The screenshot of a map drawn a row of cells at a time, as brindle-cli writes it.
class MapScreenshotTest : public InTempDir {
  protected:
    // WriteMapScreenshot writes exactly what WriteScreenshot writes of the LayerImage that
    // opening the map into the view makes.
    void ExpectSameBytesAsTheOpenedLayer(Editor& editor) {
        ASSERT_TRUE(OpenMapInView(editor));
        QString error;
        ASSERT_TRUE(WriteScreenshot(path("layer.png"), editor.layer, &error))
            << error.toStdString();
        ASSERT_TRUE(WriteMapScreenshot(path("rows.png"), editor.doc, editor.tileset, &error))
            << error.toStdString();
        const QByteArray expected = ReadAll(path("layer.png"));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(ReadAll(path("rows.png")), expected);
    }
};

TEST_F(MapScreenshotTest, WritesTheBytesOfTheLayerThatOpeningTheMapMakes) {
    const struct {
        const char* name;
        int32_t width, height;
    } sizes[] = {{"one cell", 1, 1},
                 {"one column of many rows", 1, 40},
                 {"one row", 37, 1},
                 {"wide", 61, 5},
                 {"square", 24, 24}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        Editor editor;
        editor.tileset.image = MakeTilesetImage(5, 11); // wider than a tile
        ResetMapDocument(editor.doc, "shot", size.width, size.height);
        for (int32_t x = 0; x < size.width; ++x)
            for (int32_t y = 0; y < size.height; ++y)
                editor.doc.tiles.at(x, y) = (x * 3 + y * 5 + x * y) % 7 - 1; // -1 to 5
        ExpectSameBytesAsTheOpenedLayer(editor);
    }
}

TEST_F(MapScreenshotTest, MissingPartialAndBlendedTilesAreDrawnAsInTheView) {
    Editor editor;
    // Tile 0 opaque, tile 1 partly clear, tile 2 only 4 rows high (so missing).
    QImage tiles(8, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            tiles.setPixel(x, y,
                           y < 8    ? qRgba(200, 30 * x, 9 * y, 255)
                           : y < 16 ? qRgba(0, 40, 255, x < 4 ? 0 : 128)
                                    : qRgba(10, 250, 10, 255));
    editor.tileset.image = tiles.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    editor.tileset.hasAlpha = true;
    ResetMapDocument(editor.doc, "blend", 9, 17);
    for (int32_t x = 0; x < 9; ++x)
        for (int32_t y = 0; y < 17; ++y)
            editor.doc.tiles.at(x, y) = (x + 2 * y) % 5 - 1; // -1 to 3
    ExpectSameBytesAsTheOpenedLayer(editor);
    // Cell (2, 0) holds tile 1, blended over the black every cell starts from.
    QImage saved;
    ASSERT_TRUE(saved.load(path("rows.png"), "PNG"));
    EXPECT_EQ(saved.pixel(16 + 1, 1), qRgb(0, 0, 0));
    EXPECT_NEAR(qBlue(saved.pixel(16 + 6, 1)), 128, 2);
    EXPECT_EQ(saved.pixel(3 * 8 + 1, 1), qRgb(0, 0, 0)); // (3, 0): tile 2, only 4 rows high
}

TEST_F(MapScreenshotTest, AMapWithoutPixelsFailsAndLeavesTheOldFile) {
    WriteAll(path("old.png"), "old shot");
    Editor editor;
    editor.tileset.image = MakeTilesetImage(2);
    ResetMapDocument(editor.doc, "empty", 0, 3);
    QString error;
    EXPECT_FALSE(WriteMapScreenshot(path("old.png"), editor.doc, editor.tileset, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path("old.png")), "old shot");
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"old.png"});
}

} // namespace
