// The three save-as commands (Save as, Export as, Screenshot) share one way from the path
// chosen in their save dialog to the file: the extension rule, the replace question, then the
// write. Each case runs for each command, dialog included.
#include "image/png_writer.h"
#include "map/map_export.h"
#include "map/map_file.h"
#include "shell/file_commands.h"
#include "tests/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace {

// What a command writes for the editor, through the writer it uses.
QByteArray Written(const std::function<bool(QIODevice&)>& write) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buffer));
    return bytes;
}

struct SaveAsCommand {
    const char* what;
    QString extension;
    void (*run)(Editor& editor, Prompter& prompter); // the command, its dialog first
    QByteArray (*bytes)(const Editor& editor);
    bool recordsPath; // the map takes the written path as its file and is Saved
};

const SaveAsCommand kCommands[] = {
    {"Save as", QStringLiteral(".map"), [](Editor& e, Prompter& p) { SaveAs(e, p); },
     [](const Editor& e) { return Written([&](QIODevice& d) { return WriteMapFile(d, e.doc); }); },
     true},
    {"Export as", QStringLiteral(".z80"), [](Editor& e, Prompter& p) { ExportAs(e, p); },
     [](const Editor& e) {
         return Written([&](QIODevice& d) { return WriteExportFile(d, e.doc); });
     },
     false},
    {"Screenshot", QStringLiteral(".png"), [](Editor& e, Prompter& p) { SaveScreenshot(e, p); },
     [](const Editor& e) { return Written([&](QIODevice& d) { return WritePng(d, e.layer); }); },
     false},
};

class SaveAsCommands : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        ResetMapDocument(editor.doc, "Lvl", 3, 2);
        for (int32_t x = 0; x < 3; ++x)
            for (int32_t y = 0; y < 2; ++y)
                editor.doc.tiles.at(x, y) = x + 3 * y;
        editor.doc.filePath = QStringLiteral("before.map");
        editor.docState = DocumentState::Unsaved;
        editor.layer = QImage(24, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                editor.layer.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 5));
        // No sound plays: there is no ding.wav here.
        editor.soundFile = path("none.wav");
    }

    // Runs the command with `chosen` as the dialog's answer (none: cancelled).
    void Run(const SaveAsCommand& command, const QString& chosen, std::deque<Answer> answers = {}) {
        prompter.shown.clear();
        prompter.files.clear();
        if (!chosen.isEmpty())
            prompter.files.push_back(chosen);
        prompter.answers = std::move(answers);
        command.run(editor, prompter);
        EXPECT_TRUE(prompter.answers.empty()) << "a question was not asked";
    }

    // The editor as SetUp left it: nothing was recorded.
    void ExpectEditorAsBefore() {
        EXPECT_EQ(editor.doc.filePath, QStringLiteral("before.map"));
        EXPECT_EQ(editor.docState, DocumentState::Unsaved);
    }

    void ExpectWritten(const SaveAsCommand& command, const QString& written) {
        EXPECT_EQ(ReadAll(path(written)), command.bytes(editor)) << written.toStdString();
        if (command.recordsPath) {
            EXPECT_EQ(editor.doc.filePath, written);
            EXPECT_EQ(editor.docState, DocumentState::Saved);
            editor.doc.filePath = QStringLiteral("before.map");
            editor.docState = DocumentState::Unsaved;
        } else {
            ExpectEditorAsBefore();
        }
    }

    Editor editor;
    ScriptedPrompter prompter;
};

} // namespace

TEST_F(SaveAsCommands, TheExtensionIsAppendedUnlessThePathContainsIt) {
    for (const SaveAsCommand& command : kCommands) {
        SCOPED_TRACE(command.what);
        const QString ext = command.extension;
        // A folder whose name holds the extension: the path contains it, so nothing is added.
        ASSERT_TRUE(QDir().mkdir(path("shots" + ext)));
        const struct {
            QString chosen;
            QString written;
        } cases[] = {
            {"level1", "level1" + ext},
            {"level1" + ext, "level1" + ext},
            {"level1" + ext.toUpper(), "level1" + ext.toUpper() + ext}, // compared case-sensitively
            {"level1" + ext + "s", "level1" + ext + "s"},
            {"old" + ext + ".txt", "old" + ext + ".txt"},
            {"shots" + ext + "/first", "shots" + ext + "/first"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            Run(command, c.chosen);
            ASSERT_EQ(prompter.shown.size(), 1u) << "the dialog and no question";
            EXPECT_EQ(prompter.shown[0].kind, "save");
            ExpectWritten(command, c.written);
            QFile::remove(path(c.written));
        }
        EXPECT_FALSE(QFileInfo::exists(path("level1" + ext.toUpper())));
        ASSERT_TRUE(QDir().rmdir(path("shots" + ext)));
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    }
}

TEST_F(SaveAsCommands, ACancelledDialogWritesAndAsksNothing) {
    for (const SaveAsCommand& command : kCommands) {
        SCOPED_TRACE(command.what);
        Run(command, QString());
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
        ExpectEditorAsBefore();
    }
}

TEST_F(SaveAsCommands, OnlyANonEmptyFileIsReplacedAfterTheQuestion) {
    for (const SaveAsCommand& command : kCommands) {
        SCOPED_TRACE(command.what);
        const QString ext = command.extension;
        // An empty file is replaced without a question.
        WriteAll(path("empty" + ext), QByteArray());
        Run(command, "empty" + ext);
        EXPECT_EQ(prompter.shown.size(), 1u);
        ExpectWritten(command, "empty" + ext);

        // No: the old file stays as it was, and so does the editor.
        WriteAll(path("old" + ext), "previous content");
        Run(command, "old", {Answer::No});
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[1].kind, "message");
        EXPECT_EQ(prompter.shown[1].title, "Error");
        EXPECT_EQ(prompter.shown[1].text, "File already exists. Replace it ?");
        EXPECT_EQ(prompter.shown[1].buttons, Buttons::YesNo);
        EXPECT_EQ(ReadAll(path("old" + ext)), "previous content");
        ExpectEditorAsBefore();

        // Yes: the file is replaced whole, and no temporary file is left.
        Run(command, "old" + ext, {Answer::Yes});
        EXPECT_EQ(prompter.messages(), QStringList{"Error: File already exists. Replace it ?"});
        ExpectWritten(command, "old" + ext);
        EXPECT_EQ(FilesIn(dir.path()), (QStringList{"empty" + ext, "old" + ext}));
        QFile::remove(path("empty" + ext));
        QFile::remove(path("old" + ext));
    }
}
