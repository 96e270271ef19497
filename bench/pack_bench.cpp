// Packing the anchor maps' binary forms with ZX0, one core: the time, and the packed size
// beside the size that the reference's optimal packer reaches on the same map.
#include "map/map_export.h"
#include "map/map_file.h"
#include "map/zx0_pack.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

struct Anchor {
    const char* map;
    int optimal; // the reference's optimal ZX0 size
};

constexpr Anchor kAnchors[] = {{"village", 160}, {"dungeon", 169}, {"world", 7923},
                               {"empty", 9},     {"noise", 65168}, {"row", 262}};

QByteArray BinaryForm(const char* map) {
    MapDocument doc;
    const QString path = QStringLiteral(BRINDLE_SOURCE_DIR "/tests/data/pack/%1.map").arg(map);
    QByteArray binary;
    if (!LoadMapFile(path, doc) || !MapBinaryForm(doc, &binary))
        std::abort();
    return binary;
}

void BM_PackZx0(benchmark::State& state) {
    const Anchor& anchor = kAnchors[state.range(0)];
    state.SetLabel(anchor.map);
    const QByteArray binary = BinaryForm(anchor.map);
    Zx0Packed packed;
    for (auto _ : state) {
        packed = PackZx0(binary);
        benchmark::DoNotOptimize(packed.stream.data());
    }
    state.counters["bytes"] = double(packed.stream.size());
    state.counters["optimal"] = anchor.optimal;
    state.counters["over_pct"] = 100.0 * (packed.stream.size() - anchor.optimal) / anchor.optimal;
    state.counters["delta"] = packed.delta;
}
BENCHMARK(BM_PackZx0)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace
