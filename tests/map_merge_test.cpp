// The three-way merge of maps against a plain model of its rules, on hand-made cases and on
// random maps with random edits on each side, with and without resizes.
#include "map/map_merge.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

namespace {

// A map as the model sees it: a name, a size and its cells row by row.
struct Plain {
    QByteArray name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> cells; // row by row

    std::optional<int32_t> cell(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return std::nullopt;
        return cells[size_t(y) * size_t(width) + size_t(x)];
    }
};

MapDocument ToDocument(const Plain& plain) {
    MapDocument doc;
    ResetMapDocument(doc, plain.name, plain.width, plain.height);
    for (int32_t y = 0; y < plain.height; ++y)
        for (int32_t x = 0; x < plain.width; ++x)
            doc.tiles.at(x, y) = *plain.cell(x, y);
    return doc;
}

// The rule for one value: unchanged on both sides, the base's; changed on one side, that
// side's; changed alike, that; changed differently, a conflict won by `ours` or not. Without
// a base, both sides count as changed.
template <typename T>
T Rule(const std::optional<T>& base, const T& ours, const T& theirs, bool takeTheirs,
       bool& conflict) {
    const bool ourChange = !base || ours != *base;
    const bool theirChange = !base || theirs != *base;
    conflict = false;
    if (!ourChange && !theirChange)
        return *base;
    if (ourChange && !theirChange)
        return ours;
    if (!ourChange && theirChange)
        return theirs;
    if (ours == theirs)
        return ours;
    conflict = true;
    return takeTheirs ? theirs : ours;
}

struct ModelResult {
    Plain map;
    bool nameConflict = false;
    bool sizeConflict = false;
    std::vector<CellConflict> cells;
};

// The model of the merge; without a base, when `base` is null.
ModelResult Model(const Plain* base, const Plain& ours, const Plain& theirs, bool takeTheirs) {
    ModelResult r;
    const auto maybe = [base](auto field) {
        return base ? std::optional(field(*base)) : std::nullopt;
    };
    r.map.name = Rule(maybe([](const Plain& p) { return p.name; }), ours.name, theirs.name,
                      takeTheirs, r.nameConflict);
    const auto size = Rule(maybe([](const Plain& p) { return std::pair(p.width, p.height); }),
                           std::pair(ours.width, ours.height),
                           std::pair(theirs.width, theirs.height), takeTheirs, r.sizeConflict);
    r.map.width = size.first;
    r.map.height = size.second;
    for (int32_t y = 0; y < r.map.height; ++y) {
        for (int32_t x = 0; x < r.map.width; ++x) {
            bool conflict = false;
            if (!base && !(ours.cell(x, y) && theirs.cell(x, y))) {
                // Only one side has the cell.
                r.map.cells.push_back(ours.cell(x, y) ? *ours.cell(x, y) : *theirs.cell(x, y));
                continue;
            }
            // What a resize of the base holds here, and what each side holds: a side without
            // this cell did not touch it.
            const int32_t was = base ? base->cell(x, y).value_or(0) : 0;
            const int32_t our = ours.cell(x, y).value_or(was);
            const int32_t their = theirs.cell(x, y).value_or(was);
            r.map.cells.push_back(
                Rule(base ? std::optional(was) : std::nullopt, our, their, takeTheirs, conflict));
            if (conflict)
                r.cells.push_back({x, y, was, our, their});
        }
    }
    return r;
}

// A side: the base, perhaps resized (keeping the top-left corner, new cells 0), perhaps
// renamed, with a few cells painted.
Plain Edit(const Plain& base, std::mt19937& random, bool resizes, int32_t (*tile)(std::mt19937&)) {
    Plain side = base;
    static const char* const kNames[] = {"Town", "Cave", "Road"};
    if (random() % 4 == 0)
        side.name = kNames[random() % 3];
    if (resizes && random() % 2 == 0) {
        Plain resized;
        resized.name = side.name;
        resized.width = int32_t(1 + random() % 7);
        resized.height = int32_t(1 + random() % 7);
        for (int32_t y = 0; y < resized.height; ++y)
            for (int32_t x = 0; x < resized.width; ++x)
                resized.cells.push_back(side.cell(x, y).value_or(0));
        side = resized;
    }
    const int edits = int(random() % 6);
    for (int i = 0; i < edits; ++i)
        side.cells[random() % side.cells.size()] = tile(random);
    return side;
}

// Mostly a few small tiles, so that both sides often paint a cell alike; now and then the
// ends of the 32-bit range.
int32_t RandomTile(std::mt19937& random) {
    static const int32_t kRare[] = {-1, INT32_MIN, INT32_MAX, 0x10000};
    return random() % 10 == 0 ? kRare[random() % 4] : int32_t(random() % 3);
}

Plain RandomBase(std::mt19937& random) {
    Plain base;
    base.name = "Town";
    base.width = int32_t(1 + random() % 6);
    base.height = int32_t(1 + random() % 6);
    for (int32_t i = 0; i < base.width * base.height; ++i)
        base.cells.push_back(RandomTile(random));
    return base;
}

// The merge of the three maps, or of ours and theirs without a base when `base` is null.
void ExpectMatchesModel(const Plain* base, const Plain& ours, const Plain& theirs,
                        bool takeTheirs) {
    const ModelResult want = Model(base, ours, theirs, takeTheirs);
    const MergeResolve resolve = takeTheirs ? MergeResolve::Theirs : MergeResolve::Ours;
    const MapMerge got =
        base ? MergeMaps(ToDocument(*base), ToDocument(ours), ToDocument(theirs), resolve)
             : MergeMapsWithoutBase(ToDocument(ours), ToDocument(theirs), resolve);
    EXPECT_EQ(got.withBase, base != nullptr);
    ASSERT_EQ(got.result.name, want.map.name);
    ASSERT_EQ(got.result.width, want.map.width);
    ASSERT_EQ(got.result.height, want.map.height);
    ASSERT_EQ(got.result.tiles.columns, want.map.width);
    ASSERT_EQ(got.result.tiles.rows, want.map.height);
    for (int32_t y = 0; y < want.map.height; ++y)
        for (int32_t x = 0; x < want.map.width; ++x)
            ASSERT_EQ(got.result.tiles.at(x, y), *want.map.cell(x, y)) << x << ", " << y;
    EXPECT_EQ(got.nameConflict, want.nameConflict);
    EXPECT_EQ(got.sizeConflict, want.sizeConflict);
    ASSERT_EQ(got.cells.size(), want.cells.size());
    for (size_t i = 0; i < want.cells.size(); ++i) {
        const CellConflict& g = got.cells[i];
        const CellConflict& w = want.cells[i];
        EXPECT_EQ(std::tuple(g.x, g.y, g.base, g.ours, g.theirs),
                  std::tuple(w.x, w.y, w.base, w.ours, w.theirs))
            << "conflict " << i;
    }
    EXPECT_EQ(got.clean(), !want.nameConflict && !want.sizeConflict && want.cells.empty());
}

Plain Grid3x2(std::vector<int32_t> cells, QByteArray name = "Town") {
    return Plain{name, 3, 2, std::move(cells)};
}

} // namespace

TEST(MapMerge, HandMadeCases) {
    const Plain base = Grid3x2({1, 1, 1, 1, 1, 1});
    struct Case {
        const char* what;
        Plain ours, theirs;
    };
    const Case cases[] = {
        {"one cell on each side", Grid3x2({2, 1, 1, 1, 1, 1}), Grid3x2({1, 1, 1, 1, 1, 3})},
        {"one cell alike on both", Grid3x2({1, 7, 1, 1, 1, 1}), Grid3x2({1, 7, 1, 1, 1, 1})},
        {"one cell differently", Grid3x2({1, 7, 1, 1, 1, 1}), Grid3x2({1, 8, 1, 1, 1, 1})},
        {"a name on one side", Grid3x2({1, 1, 1, 1, 1, 1}, "Cave"), base},
        {"names differently", Grid3x2({1, 1, 1, 1, 1, 1}, "Cave"),
         Grid3x2({1, 1, 1, 1, 1, 1}, "Road")},
        {"ours grows, theirs paints", Plain{"Town", 4, 3, {1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 9}},
         Grid3x2({1, 1, 5, 1, 6, 1})},
        {"ours shrinks, theirs paints in and out", Plain{"Town", 2, 1, {1, 1}},
         Grid3x2({4, 1, 5, 1, 6, 1})},
        {"both grow differently", Plain{"Town", 4, 2, {1, 1, 1, 2, 1, 1, 1, 0}},
         Plain{"Town", 3, 3, {1, 1, 1, 1, 1, 1, 3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool takeTheirs : {false, true}) {
            ExpectMatchesModel(&base, c.ours, c.theirs, takeTheirs);
            ExpectMatchesModel(nullptr, c.ours, c.theirs, takeTheirs);
        }
    }
    // What the cases above come to, spelled out for the three that show the rules best.
    const MapMerge conflict =
        MergeMaps(ToDocument(base), ToDocument(cases[2].ours), ToDocument(cases[2].theirs));
    ASSERT_EQ(conflict.cells.size(), 1u);
    EXPECT_EQ(conflict.result.tiles.at(1, 0), 7); // ours
    const MapMerge grown =
        MergeMaps(ToDocument(base), ToDocument(cases[5].ours), ToDocument(cases[5].theirs));
    EXPECT_TRUE(grown.clean());
    EXPECT_EQ(grown.result.width, 4);
    EXPECT_EQ(grown.result.tiles.at(2, 0), 5);
    EXPECT_EQ(grown.result.tiles.at(1, 1), 6);
    EXPECT_EQ(grown.result.tiles.at(3, 2), 9);
    EXPECT_EQ(grown.result.tiles.at(0, 2), 0);
    const MapMerge both =
        MergeMaps(ToDocument(base), ToDocument(cases[7].ours), ToDocument(cases[7].theirs));
    EXPECT_TRUE(both.sizeConflict);
    EXPECT_EQ(std::pair(both.result.width, both.result.height), std::pair(4, 2));
    EXPECT_EQ(both.result.tiles.at(3, 0), 2);
    // Without a base every difference is a conflict, and a cell only ours has is ours.
    const MapMerge added =
        MergeMapsWithoutBase(ToDocument(cases[5].ours), ToDocument(cases[5].theirs));
    EXPECT_TRUE(added.sizeConflict);
    EXPECT_FALSE(added.nameConflict);
    ASSERT_EQ(added.cells.size(), 2u);
    EXPECT_EQ(
        std::tuple(added.cells[0].x, added.cells[0].y, added.cells[0].ours, added.cells[0].theirs),
        std::tuple(2, 0, 1, 5));
    EXPECT_EQ(added.result.tiles.at(3, 2), 9);
}

TEST(MapMerge, RandomEditsAgreeWithTheModel) {
    // How often each outcome came up, so that the cases reach every rule.
    int cellConflicts = 0, nameConflicts = 0, sizeConflicts = 0, cleanWithResize = 0;
    for (const bool resizes : {false, true}) {
        for (uint32_t seed = 1; seed <= 3000; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (resizes ? ", resizes" : ""));
            std::mt19937 random(seed);
            const Plain base = RandomBase(random);
            const Plain ours = Edit(base, random, resizes, RandomTile);
            const Plain theirs = Edit(base, random, resizes, RandomTile);
            for (const bool takeTheirs : {false, true}) {
                ExpectMatchesModel(&base, ours, theirs, takeTheirs);
                ExpectMatchesModel(nullptr, ours, theirs, takeTheirs); // both added the map
            }
            if (HasFatalFailure())
                return;
            const MapMerge merge =
                MergeMaps(ToDocument(base), ToDocument(ours), ToDocument(theirs));
            cellConflicts += !merge.cells.empty();
            nameConflicts += merge.nameConflict;
            sizeConflicts += merge.sizeConflict;
            cleanWithResize +=
                merge.clean() && (ours.width != base.width || theirs.height != base.height);
        }
    }
    EXPECT_GT(cellConflicts, 100);
    EXPECT_GT(nameConflicts, 50);
    EXPECT_GT(sizeConflicts, 100);
    EXPECT_GT(cleanWithResize, 100);
}
