#pragma once

// The table of inputs that every ZX0 unpacker of the tests meets: the anchor maps, random
// maps and the format's edges. Shared by the packer's tests and the z80 routine's.

#include "map/map_export.h"
#include "map/map_file.h"
#include "map/zx0_pack.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

struct Zx0Case {
    std::string name;
    QByteArray data;
    int offset = 0; // an offset the stream must copy from, or 0
};

inline QByteArray Zx0Noise(int size, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// A map named Packed whose cell (x, y) holds tile(x, y).
inline MapDocument Zx0MakeMap(int32_t width, int32_t height,
                              const std::function<int32_t(int32_t, int32_t)>& tile) {
    MapDocument doc;
    ResetMapDocument(doc, "Packed", width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            doc.tiles.at(x, y) = tile(x, y);
    return doc;
}

inline QByteArray Zx0MapBinary(int32_t width, int32_t height,
                               const std::function<int32_t(int32_t, int32_t)>& tile) {
    QByteArray binary;
    EXPECT_TRUE(MapBinaryForm(Zx0MakeMap(width, height, tile), &binary));
    return binary;
}

inline QByteArray Zx0AnchorBinary(const char* map) {
    MapDocument doc;
    QString error;
    QByteArray binary;
    EXPECT_TRUE(LoadMapFile(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/data/pack/%1.map").arg(map),
                            doc, &error))
        << error.toStdString();
    EXPECT_TRUE(MapBinaryForm(doc, &binary, &error)) << error.toStdString();
    return binary;
}

inline const char* const kZx0Anchors[] = {"village", "dungeon", "world", "empty", "noise", "row"};

inline std::vector<Zx0Case> Zx0Cases() {
    std::vector<Zx0Case> cases;
    for (const char* map : kZx0Anchors)
        cases.push_back({map, Zx0AnchorBinary(map)});

    // Random maps, from two tiles (long matches) to every byte (almost none), with rows that
    // partly repeat a pattern, as maps do.
    std::mt19937 random(26);
    for (int i = 0; i < 24; ++i) {
        const auto width = int32_t(1 + random() % 255), height = int32_t(1 + random() % 40);
        const uint32_t tiles = uint32_t(1) << (1 + i % 8);
        std::mt19937 cells(random());
        cases.push_back({"random map " + std::to_string(i),
                         Zx0MapBinary(width, height, [&](int32_t x, int32_t y) {
                             return cells() % 3 == 0 ? int32_t((x * 7 + y) % tiles)
                                                     : int32_t(cells() % tiles);
                         })});
    }
    cases.push_back({"1 x 1, tile 0", Zx0MapBinary(1, 1, [](int32_t, int32_t) { return 0; })});
    cases.push_back({"1 x 1, tile 255", Zx0MapBinary(1, 1, [](int32_t, int32_t) { return 255; })});
    cases.push_back({"one tile", Zx0MapBinary(255, 255, [](int32_t, int32_t) { return 7; })});
    for (int size = 1; size <= 4; ++size)
        cases.push_back({"bytes: " + std::to_string(size), Zx0Noise(size, uint32_t(size))});

    // A run of one byte n + 1 long is a literal and a copy of n at offset 1; noise n long is a
    // literal block of n. Both at n = 2^k - 1, 2^k and 2^k + 1, every tier of the gamma code.
    for (int k = 0; k <= 15; ++k) {
        for (int n = std::max(1, (1 << k) - 1); n <= (1 << k) + 1; ++n) {
            QByteArray run =
                Zx0Noise(3, uint32_t(n)) + QByteArray(n + 1, 'x') + Zx0Noise(2, uint32_t(n) + 1);
            cases.push_back({"a run of " + std::to_string(n + 1), run, n >= 2 ? 1 : 0});
            cases.push_back({"noise of " + std::to_string(n), Zx0Noise(n, uint32_t(n) * 3)});
        }
    }

    // Noise, then its first bytes again `offset` bytes later: the copy can come only from
    // exactly that far back (below 24, the noise repeats as a whole). 32641 is beyond every
    // offset and must be taken as literals.
    for (int offset : {1, 2, 127, 128, 129, 255, 256, 257, 384, 385, 16384, 32639, 32640, 32641}) {
        QByteArray data = Zx0Noise(std::max(offset, 24), uint32_t(offset));
        if (offset < 24)
            data = data.left(offset).repeated(64 / offset + 1);
        else
            data += data.left(24);
        cases.push_back(
            {"offset " + std::to_string(offset), data, offset <= kZx0MaxOffset ? offset : 0});
    }
    return cases;
}
