/*
 * Implements the shared helpers the tests lean on: scripted answers for prompts, a temporary
 * working directory, generated tilesets, pictures and map bytes, and ways to make file writes
 * fail. The prompter logs each request before consulting its script, so a test can inspect even a
 * request that found no answer left. The generators are deterministic, so expected values can be
 * computed again instead of stored.
 */
#include "tests/test_support.h"

#include "io/file_primitives.h"

#include <QFile>
#include <QRandomGenerator>
#include <sys/wait.h>
#include <unistd.h>

Answer ScriptedPrompter::message(const QString& title, const QString& text, Buttons buttons) {
    shown.push_back({QStringLiteral("message"), title, text, buttons, {}});
    // Returns before the script is touched, so an OK-only box never uses up an answer meant for a
    // later question.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << title.toStdString() << ": "
                      << text.toStdString();
        return Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompter::openFile(const QString& title, const QString& startFolder,
                                   const FileFilter& filter) {
    shown.push_back({QStringLiteral("open"), title, startFolder, Buttons::Ok, filter});
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedPrompter::saveFile(const QString& title, const QString& startFolder,
                                   const FileFilter& filter) {
    shown.push_back({QStringLiteral("save"), title, startFolder, Buttons::Ok, filter});
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}

QStringList ScriptedPrompter::messages() const {
    QStringList list;
    for (const Shown& s : shown)
        if (s.kind == QLatin1String("message"))
            list << s.title + QStringLiteral(": ") + s.text;
    return list;
}

void InTempDir::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Saved before the switch, because TearDown returns here while `dir` still exists; its
    // destructor removes the folder only afterwards.
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

void InTempDir::TearDown() {
    QDir::setCurrent(previous);
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each channel wraps at 256: tile 7 gives 259, 657 and 571, hence (3, 145, 59). Tiles 256 apart
// share a colour.
QRgb TileColour(int t) {
    return qRgb((t * 37) & 0xff, (t * 91 + 20) & 0xff, (t * 53 + 200) & 0xff);
}

QImage MakeTilesetImage(int count, int width) {
    QImage img(width, count * 8, QImage::Format_RGB32);
    for (int t = 0; t < count; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < width; ++x)
                img.setPixel(x, t * 8 + y, x == 0 && y == 0 ? qRgb(255, 255, 255) : TileColour(t));
    return img;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    // Ignored before the limit is set, since the signal's default action ends the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit changes; the hard one stays, so the destructor may raise it again
    // without privileges.
    limit.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

QByteArray MapFileBytes(const QByteArray& name, int32_t width, int32_t height,
                        const std::function<int32_t(int32_t x, int32_t y)>& cell) {
    QByteArray bytes = name + "\r\n";
    AppendInt32(bytes, width);
    AppendInt32(bytes, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            AppendInt32(bytes, cell(x, y));
    return bytes;
}

int WithoutPrivileges(const std::function<int()>& body) {
    if (geteuid() != 0)
        return body();
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(90);
        // _exit skips the exit handlers and buffered output inherited from the parent. Only the
        // low 8 bits of the result survive, so 256 would arrive as 0.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

QImage NoiseImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xff000000 | (random.generate() & 0xffffff));
    return image;
}
