/*
 * Checks the sample project and two Python tools against the source tree that kSource points to.
 * The village map is loaded directly, to see that its cells hold tiles the tileset has. The script
 * tests build small trees in the temporary directory, run Python on them and judge the result by
 * exit code, output and written files. FilesUnder returns sorted relative paths, so that listings
 * of two different trees can be compared directly.
 */
#include "map/map_file.h"
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <vector>

namespace {

// QStringLiteral takes only a string literal, so the build has to define this macro, and
// BRINDLE_PYTHON below, with the quotes included.
const QString kSource = QStringLiteral(BRINDLE_SOURCE_DIR);

// Runs a Python script and returns its exit code; its output goes to `output`.
int RunPython(const QStringList& args, QByteArray& output) {
    QProcess process;
    // With stderr merged in, a Python traceback ends up in the text that a failing assertion
    // prints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BRINDLE_PYTHON), args);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function returning int. A timeout after two minutes is recorded as a failure and
    // the function goes on.
    EXPECT_TRUE(process.waitForFinished(120000));
    output = process.readAll();
    // The exit code means nothing after a crash; -1 keeps one from passing for success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Every file under `folder` (relative to `root`), as relative paths.
QStringList FilesUnder(const QString& root, const QString& folder) {
    QStringList files;
    QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so without sorting, equal trees could compare as different.
    files.sort();
    return files;
}

// Copies one file from the source tree to the same relative path under `root`. QFile::copy creates
// no folders and replaces no file, so the folder is made first and the target must not exist yet.
// A failed ASSERT leaves only this helper; the calling test runs on, already marked as failed.
void CopyInto(const QString& root, const QString& relative) {
    const QString target = root + QLatin1Char('/') + relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    ASSERT_TRUE(QFile::copy(kSource + QLatin1Char('/') + relative, target))
        << relative.toStdString();
}

} // namespace

TEST(SampleProject, TheVillageLoadsWithATileInEveryCell) {
    MapDocument doc;
    QString reason;
    ASSERT_TRUE(LoadMapFile(kSource + "/example/map/village.map", doc, &reason))
        << reason.toStdString();
    Tileset tileset;
    ASSERT_TRUE(LoadTileset(kSource + "/example/tiles/tiles.bmp", tileset, &reason))
        << reason.toStdString();
    EXPECT_EQ(doc.name, QByteArray("Village"));
    // Without this, a map of no cells would pass, since the loops below would check nothing.
    ASSERT_GT(doc.width * doc.height, 0);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            ASSERT_TRUE(tileset.hasTile(doc.tiles.at(x, y)))
                << "cell (" << x << ", " << y << ") holds " << doc.tiles.at(x, y);
}

class ArtworkTest : public InTempDir {};

TEST_F(ArtworkTest, MakeArtReproducesTheCommittedFiles) {
    // The script and its text sources alone, in a fresh tree: it must write every committed
    // output again, byte for byte, and nothing more.
    const QString root = dir.path();
    QStringList sources = {QStringLiteral("tools/make_art.py"),
                           QStringLiteral("example/map/village.txt")};
    // Only the .txt files are sources. The art folder of the tiles also holds README.md, which is
    // one of the outputs checked below; copying it too would hide that the script had failed to
    // write it.
    for (const QString& folder :
         {QStringLiteral("resources/art"), QStringLiteral("example/tiles/art")})
        for (const QString& file : FilesUnder(kSource, folder))
            if (file.endsWith(QLatin1String(".txt")))
                sources << file;
    for (const QString& file : sources)
        CopyInto(root, file);

    QByteArray output;
    // -B stops Python from writing bytecode files into the fresh tree.
    ASSERT_EQ(RunPython({QStringLiteral("-B"), root + "/tools/make_art.py"}, output), 0)
        << output.toStdString();

    // The expected list comes from the committed tree, so a newly committed icon is checked
    // without an edit here.
    QStringList outputs = FilesUnder(kSource, QStringLiteral("resources/icons"));
    outputs << QStringLiteral("resources/resources.qrc")
            << QStringLiteral("example/tiles/tiles.bmp")
            << QStringLiteral("example/tiles/art/README.md") << QStringLiteral("example/ding.wav")
            << QStringLiteral("example/map/village.map");
    // Five outputs are named above, so more than 30 means at least 26 icons; a missing or nearly
    // empty icon folder cannot pass unnoticed.
    ASSERT_GT(outputs.size(), 30);
    for (const QString& file : outputs)
        EXPECT_EQ(ReadAll(root + '/' + file), ReadAll(kSource + '/' + file)) << file.toStdString();
    // The loop above goes through committed files only. Comparing the listings also catches an
    // icon that the script writes but nobody committed.
    EXPECT_EQ(FilesUnder(root, QStringLiteral("resources/icons")),
              FilesUnder(kSource, QStringLiteral("resources/icons")));
}

class LayeringTest : public InTempDir {};

TEST_F(LayeringTest, TheCheckRejectsAnUpwardInclude) {
    const QString script = kSource + "/tools/check_layers.py";
    // One include to judge: the first folder of `file` is the layer that includes, and `allowed`
    // is the verdict expected from the script.
    struct Case {
        const char* file;
        const char* include; // as written between #include and the end of the line
        bool allowed;
    };
    const Case cases[] = {
        {"map/a.h", "\"io/safe_file.h\"", true},
        {"map/a.cpp", "\"shell/prompter.h\"", false},
        {"view/a.h", "\"map/grid.h\"", true},
        {"view/a.h", "\"shell/editor.h\"", false},
        {"io/a.cpp", "\"map/grid.h\"", false},
        {"project/a.cpp", "\"io/error.h\"", true},
        {"project/a.h", "\"shell/prompter.h\"", false},
        {"project/a.h", "\"view/editor.h\"", false},
        {"cli/a.cpp", "\"view/render.h\"", true},
        {"cli/a.cpp", "\"shell/file_commands.h\"", false},
        {"shell/a.cpp", "\"project/x.h\"", true},
        {"tests/a.cpp", "\"shell/prompter.h\"", true},
        // The floor of the dialogs' furniture: under map/, view/, project/ and shell/ only.
        {"map/a.cpp", "\"widgets/caption_frame.h\"", true},
        {"view/a.cpp", "\"widgets/icons.h\"", true},
        {"project/a.cpp", "\"widgets/owned_window.h\"", true},
        {"shell/a.cpp", "\"widgets/icons.h\"", true},
        {"cli/a.cpp", "\"widgets/icons.h\"", false},
        {"io/a.cpp", "\"widgets/icons.h\"", false},
        {"widgets/a.cpp", "\"widgets/icons.h\"", true},
        {"widgets/a.h", "\"io/error.h\"", false},
        {"widgets/a.h", "\"map/map_texts.h\"", false},
        {"widgets/a.cpp", "<QWidget>", true},
        // Written relative to the including file, or through a detour.
        {"map/a.cpp", "\"../shell/prompter.h\"", false},
        {"map/deep/a.cpp", "\"../../shell/prompter.h\"", false},
        {"view/a.cpp", "\"../map/grid.h\"", true},
        {"map/a.cpp", "\"map/../shell/prompter.h\"", false},
        {"io/a.cpp", "\"./../view/render.h\"", false},
        {"map/a.cpp", "\"grid.h\"", true},
        {"project/a.cpp", "<shell/prompter.h>", false},
        {"map/a.cpp", "<map>", true},
        // The launcher: on io/, the view's texts and widgets/; nothing includes it.
        {"launcher/a.cpp", "\"view/view_texts.h\"", true},
        {"launcher/a.cpp", "\"widgets/icons.h\"", true},
        {"launcher/a.cpp", "\"shell/prompter.h\"", false},
        {"shell/a.cpp", "\"launcher/launcher.h\"", false},
        {"cli/a.cpp", "\"launcher/launcher.h\"", false},
        {"widgets/a.cpp", "\"launcher/launcher.h\"", false},
        {"tests/a.cpp", "\"launcher/launcher.h\"", true},
    };
    // Each case in a tree of its own, all checked at once.
    std::vector<std::unique_ptr<QProcess>> checks;
    // Starts every check without waiting, so that the Python processes run side by side; the
    // second loop collects them by the same index.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Several cases use the same file name, map/a.cpp for one, and would overwrite each other
        // in a shared tree.
        const QString root = path(QStringLiteral("case%1").arg(i));
        const QString file = root + '/' + cases[i].file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        // The <QString> line is the same in every case, so the accepted cases also show that it is
        // not what gets a file rejected.
        WriteAll(file, QByteArray("#pragma once\n\n#include ") + cases[i].include +
                           "\n#include <QString>\n");
        checks.push_back(std::make_unique<QProcess>());
        checks.back()->setProcessChannelMode(QProcess::MergedChannels);
        checks.back()->start(QStringLiteral(BRINDLE_PYTHON), {script, root});
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        QProcess& check = *checks[i];
        // If this gives up, the QProcess destructors kill the checks still running.
        ASSERT_TRUE(check.waitForFinished(60000));
        const QByteArray output = check.readAll();
        EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
        // For example, map/a.h including io/safe_file.h must give 0, and map/a.cpp including
        // shell/prompter.h must give 1.
        EXPECT_EQ(check.exitCode(), c.allowed ? 0 : 1) << output.toStdString();
        // An uncaught Python exception also exits with 1, so a rejection must name the offending
        // file as well, and an accepted file must not be mentioned.
        EXPECT_EQ(output.contains(c.file), !c.allowed) << output.toStdString();
    }
}
