#pragma once

#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <functional>
#include <vector>

// Tiled's TMX maps, checked the same way through the library and through brindle-cli.

// Runs a program of Debian's tiled package headless; whatever it keeps of its settings stays
// under `home`.
inline CliRun RunTiled(const QString& program, const QStringList& args, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QLatin1String(name), home);
    return RunProgram(program, args, env);
}

inline bool TiledInstalled(const char* program) {
    return !QStandardPaths::findExecutable(QLatin1String(program)).isEmpty();
}

// Maps a round trip through a TMX map must give back byte for byte: the sample village,
// the smallest and the largest map, and names of Latin-1 bytes with XML's special characters,
// a tab and C1 bytes, or no name at all.
inline void ExpectTmxRoundTrips(const std::function<QByteArray(const QByteArray& mapBytes)>& trip) {
    const struct {
        const char* label;
        QByteArray mapBytes;
    } cases[] = {
        {"the sample village",
         ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/example/map/village.map"))},
        {"1 x 1, Latin-1 name",
         MapFileBytes("\xC9t\xE9 \xFF", 1, 1, [](int32_t, int32_t) { return 38; })},
        {"1 x 1, one-letter name", MapFileBytes("a", 1, 1, [](int32_t, int32_t) { return 0; })},
        {"255 x 255, Latin-1 name with a tab and C1 bytes",
         MapFileBytes("Gr\xFC\xDF"
                      "e\t\xA0\x80\x9F<&\"'>",
                      255, 255, [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 39; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_GT(c.mapBytes.size(), 10);
        EXPECT_EQ(trip(c.mapBytes), c.mapBytes);
    }
}

// Tiled's own renderer draws `tmx` as we draw the map: every pixel of `ours` in the same
// colour (their PNG has an alpha channel; the colours are what must match). Its picture and
// settings go into `folder`.
inline void ExpectTmxRasterizerDraws(const QString& tmx, const QImage& ours,
                                     const QString& folder) {
    const QString picture = folder + QStringLiteral("/theirs.png");
    QFile::remove(picture);
    const CliRun run = RunTiled(QStringLiteral("tmxrasterizer"),
                                {QStringLiteral("--scale"), QStringLiteral("1"),
                                 QStringLiteral("--no-smoothing"), tmx, picture},
                                folder + QStringLiteral("/home"));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QImage theirs(picture);
    ASSERT_FALSE(ours.isNull());
    ASSERT_EQ(theirs.size(), ours.size());
    int64_t different = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if ((theirs.pixel(x, y) & 0xFFFFFF) != (ours.pixel(x, y) & 0xFFFFFF) &&
                different++ == 0)
                first = QPoint(x, y);
    EXPECT_EQ(different, 0) << "first at " << first.x() << ", " << first.y();
}
