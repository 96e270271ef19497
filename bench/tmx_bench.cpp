// The cost of reading TMX maps built to make the reader slow: one element with tens of
// thousands of attributes (quadratic in the XML parser), and files up to the size bound whose
// every element carries as many attributes as are allowed. Each must end in well under a
// second, whether read or refused.
#include "map/tmx_format.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Head() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
           "width=\"3\" height=\"2\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n"
           " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" "
           "tilecount=\"8\" columns=\"1\"><image source=\"tiles.bmp\" width=\"8\" "
           "height=\"64\"/></tileset>\n";
}

QByteArray Tail() {
    return " <layer id=\"1\" name=\"Ground\" width=\"3\" height=\"2\"><data encoding=\"csv\">"
           "1,2,3,4,5,6</data></layer>\n</map>\n";
}

// The attributes a0="" a1="" ... of one element, each name padded to `nameLength`.
QByteArray Attributes(int count, int nameLength) {
    QByteArray attributes;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        attributes +=
            ' ' + QByteArray(std::max(0, nameLength - int(number.size())), 'a') + number + "=\"\"";
    }
    return attributes;
}

void Read(benchmark::State& state, const QByteArray& tmx, bool expectRead) {
    for (auto _ : state) {
        MapDocument doc;
        QString error;
        const bool read = ReadTmx(tmx, QStringLiteral("bench"), std::nullopt, doc, &error);
        if (read != expectRead) {
            state.SkipWithError(expectRead ? "refused" : "read");
            return;
        }
        benchmark::DoNotOptimize(doc.width);
    }
    state.counters["bytes"] = double(tmx.size());
}

// One <properties> element with N attributes: 40,000 (578 kB) took 6 to 7 seconds and
// 200,000 (3 MB) over 30 before the attributes were bounded.
void BM_ReadTmxManyAttributes(benchmark::State& state) {
    const int count = int(state.range(0));
    Read(state, Head() + " <properties" + Attributes(count, 8) + "/>\n" + Tail(), false);
}
BENCHMARK(BM_ReadTmxManyAttributes)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Elements of the most attributes allowed (64, names of 32 characters that differ only at
// their end, the parser's slowest comparison) repeated up to the size bound: refused once
// their work passes the file's bound.
void BM_ReadTmxMostAttributesToTheSizeBound(benchmark::State& state) {
    const QByteArray element = "  <object" + Attributes(64, 32) + "/>\n";
    QByteArray tmx = Head() + " <objectgroup>\n";
    const QByteArray tail = " </objectgroup>\n" + Tail();
    while (tmx.size() + element.size() + tail.size() <= kTmxMaxBytes)
        tmx += element;
    Read(state, tmx + tail, false);
}
BENCHMARK(BM_ReadTmxMostAttributesToTheSizeBound)->Unit(benchmark::kMillisecond);

// As many of those elements as the work bound accepts, read whole.
void BM_ReadTmxMostAttributesWithinTheWorkBound(benchmark::State& state) {
    const QByteArray element = "  <object" + Attributes(64, 32) + "/>\n";
    QByteArray tmx = Head() + " <objectgroup>\n";
    const int64_t workPerElement = 64 * 64 * 32;
    // Room for the few attributes of the map, its tileset and its layer.
    for (int64_t work = workPerElement; work <= 63 * 1024 * 1024; work += workPerElement)
        tmx += element;
    Read(state, tmx + " </objectgroup>\n" + Tail(), true);
}
BENCHMARK(BM_ReadTmxMostAttributesWithinTheWorkBound)->Unit(benchmark::kMillisecond);

// Objects of four attributes, as Tiled writes them: N elements and attributes in all, read
// whole up to the bound of a million, refused beyond it.
QByteArray Objects(int64_t items) {
    const QByteArray element = "  <object id=\"1\" x=\"16\" y=\"24\" width=\"8\"/>\n";
    QByteArray tmx = Head() + " <objectgroup>\n";
    for (int64_t i = 0; i < items / 5; ++i)
        tmx += element;
    return tmx + " </objectgroup>\n" + Tail();
}

void BM_ReadTmxObjectsWithinTheItemBound(benchmark::State& state) {
    Read(state, Objects(1000000 - 100), true);
}
BENCHMARK(BM_ReadTmxObjectsWithinTheItemBound)->Unit(benchmark::kMillisecond);

// A file of the largest size accepted made of such objects (3.8 million elements and
// attributes): it took 1.5 seconds to read whole.
void BM_ReadTmxLargestFileOfObjects(benchmark::State& state) {
    const QByteArray element = "  <object id=\"1\" x=\"16\" y=\"24\" width=\"8\"/>\n";
    QByteArray tmx = Head() + " <objectgroup>\n";
    const QByteArray tail = " </objectgroup>\n" + Tail();
    while (tmx.size() + element.size() + tail.size() <= kTmxMaxBytes)
        tmx += element;
    Read(state, tmx + tail, false);
}
BENCHMARK(BM_ReadTmxLargestFileOfObjects)->Unit(benchmark::kMillisecond);

} // namespace
