/*
 * Checks the example project and artwork kept in the source tree. One test loads the village map
 * and its tileset directly from there and looks up every cell's tile. The other copies the art
 * script and its text inputs into a temporary folder, runs the script there and compares its
 * results with the committed files.
 */
#include "map/map_file.h"
#include "tests/test_support.h"
#include "view/tileset.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

const QString kSource = QStringLiteral(BRINDLE_SOURCE_DIR);

// Runs a Python script and returns its exit code; its output goes to `output`.
int RunPython(const QStringList& args, QByteArray& output) {
    QProcess process;
    // Merged so that a Python traceback, which goes to stderr, ends up in the failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BRINDLE_PYTHON), args);
    EXPECT_TRUE(process.waitForFinished(120000));
    output = process.readAll();
    // A crashed script has no meaningful exit code; -1 keeps it from passing for success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Every file under `folder` (relative to `root`), as relative paths.
QStringList FilesUnder(const QString& root, const QString& folder) {
    QStringList files;
    QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, and two trees' lists are compared with each other.
    files.sort();
    return files;
}

// Folders come first because QFile::copy creates none; it also refuses an existing target, so each
// path can be copied only once per tree.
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
    // With no cells the loops below would pass without checking anything.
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
    // Only the .txt files are inputs: README.md in the tile art folder is an output, and copying
    // it would hide a script that no longer writes it.
    for (const QString& folder :
         {QStringLiteral("resources/art"), QStringLiteral("example/tiles/art")})
        for (const QString& file : FilesUnder(kSource, folder))
            if (file.endsWith(QLatin1String(".txt")))
                sources << file;
    for (const QString& file : sources)
        CopyInto(root, file);

    QByteArray output;
    // -B stops Python from writing bytecode caches into the tree.
    ASSERT_EQ(RunPython({QStringLiteral("-B"), root + "/tools/make_art.py"}, output), 0)
        << output.toStdString();

    QStringList outputs = FilesUnder(kSource, QStringLiteral("resources/icons"));
    outputs << QStringLiteral("resources/resources.qrc")
            << QStringLiteral("example/tiles/tiles.bmp")
            << QStringLiteral("example/tiles/art/README.md") << QStringLiteral("example/ding.wav")
            << QStringLiteral("example/map/village.map");
    // Five outputs are named above, so passing takes at least 26 icons; an empty listing cannot
    // slip through.
    ASSERT_GT(outputs.size(), 30);
    for (const QString& file : outputs)
        EXPECT_EQ(ReadAll(root + '/' + file), ReadAll(kSource + '/' + file)) << file.toStdString();
    // The loop finds missing or changed files; this finds icons the script made in excess.
    EXPECT_EQ(FilesUnder(root, QStringLiteral("resources/icons")),
              FilesUnder(kSource, QStringLiteral("resources/icons")));
}
