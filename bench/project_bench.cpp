// The cost of reading the project database at start-up, by the number of attacks it lists.
#include "project/project_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A data.ini with the default project group and `count` attacks of seven keys each.
QByteArray DatabaseWithAttacks(int count) {
    QByteArray bytes = "[Project]\r\n; Project settings\r\nNew game map = map\\town.map\r\n"
                       "New game X = 3\r\nNew game Y = 2\r\nNew game offset X = 0\r\n"
                       "New game offset Y = 5\r\nNew game direction = 2\r\n[Attacks]\r\n"
                       "Attacks number = " +
                       QByteArray::number(count - 1) + "\r\n; Attacks list\r\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray k = QByteArray::number(i);
        bytes += k + ".id = " + k + "\r\n" + k + ".name = Attack " + k + "\r\n" + k +
                 ".type = 3\r\n" + k + ".state_alteration = 1\r\n" + k + ".pp = 25\r\n" + k +
                 ".power = 40\r\n" + k + ".accuracy = 95\r\n";
    }
    return bytes;
}

void LoadDatabase(benchmark::State& state, const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("data.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write data.ini");
        return;
    }
    file.close();
    for (auto _ : state) {
        ProjectSettings settings;
        AttackTable attacks;
        LoadProjectDatabase(settings, attacks, dir.path());
        benchmark::DoNotOptimize(attacks.size());
    }
}

// 1,000 to 30,000 attacks (7,000 to 210,000 entries): the time should grow with the count.
void BM_LoadProjectDatabase(benchmark::State& state) {
    const int count = int(state.range(0));
    LoadDatabase(state, DatabaseWithAttacks(count));
    state.SetComplexityN(count);
    state.counters["entries"] = 7.0 * count;
}
BENCHMARK(BM_LoadProjectDatabase)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A hand-edited count of 2,147,483,647 over an empty group: the stored records are bounded.
void BM_LoadProjectDatabaseHugeCount(benchmark::State& state) {
    LoadDatabase(state, "[Attacks]\r\nAttacks number = 2147483647\r\n");
}
BENCHMARK(BM_LoadProjectDatabaseHugeCount)->Unit(benchmark::kMillisecond);

} // namespace
