/*
 * Takes maps through WriteTmx and ReadTmx and checks cells, names, exact error texts and untouched
 * outputs. Small TMX files are put together from Tmx, kOneTileset and Layer, and Read gathers what
 * ReadTmx returns; round trips start and end as map file bytes, so a lost field shows as a byte
 * difference. The last tests hand our TMX to the installed Tiled programs and compare their
 * picture, or the file they save, with ours; they skip themselves where the program is not
 * installed. Those need the tileset loaded into the shared editor before a map is rendered.
 */
#include "map/map_file.h"
#include "map/tmx_format.h"
#include "tests/test_support.h"
#include "tests/tiled_support.h"
#include "view/render.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <zlib.h>

namespace {

// Must stay above kVillage and kTilesBmp, which are built from it: globals of one source file are
// initialised in the order they are written.
const QString kSourceDir = QStringLiteral(BRINDLE_SOURCE_DIR);
const QString kVillage = kSourceDir + QStringLiteral("/example/map/village.map");
const QString kTilesBmp = kSourceDir + QStringLiteral("/example/tiles/tiles.bmp");
constexpr int32_t kVillageTiles = 39; // example/tiles/tiles.bmp is 8 x 312

// The size follows from the count, 8 pixels down per tile: Tiles(39) claims 8 x 312. An
// `imageWidth` other than 8 describes a bitmap that WriteTmx must refuse.
TmxTileset Tiles(int32_t count, int imageWidth = 8) {
    return {count, QStringLiteral("../tiles/tiles.bmp"), QSize(imageWidth, 8 * count)};
}

MapDocument FromMapBytes(const QByteArray& bytes) {
    // QBuffer wants a pointer to a modifiable array and keeps it, so the bytes are copied into a
    // local that outlives the buffer.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    MapDocument doc;
    EXPECT_TRUE(ReadMapFile(buffer, doc));
    return doc;
}

// Serialising both sides lets a test compare whole maps with one ==, including whatever the map
// file stores besides cells and name.
QByteArray ToMapBytes(const MapDocument& doc) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteMapFile(buffer, doc));
    return bytes;
}

// A map of 3 x 2 cells as Tiled writes one, with `body` after the map's properties.
QByteArray Tmx(const QByteArray& body, const QByteArray& mapAttributes =
                                           "orientation=\"orthogonal\" width=\"3\" height=\"2\" "
                                           "tilewidth=\"8\" tileheight=\"8\" infinite=\"0\"") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " + mapAttributes +
           ">\n" + body + "\n</map>\n";
}

// Its gids run from 1 to 40, so gid 40 is the last tile, number 39. Its length counts in the
// column of the "cut short" case.
const QByteArray kOneTileset = "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
                               "tileheight=\"8\" tilecount=\"40\" columns=\"1\">"
                               "<image source=\"t.bmp\" width=\"8\" height=\"320\"/></tileset>";

// `data` is the whole inner XML, <data> tags included, so a test can leave them out or give two.
// The size is fixed at the 3 x 2 of Tmx's default attributes; layers of another size are written
// out where they are needed.
QByteArray Layer(const QByteArray& data, const QByteArray& name = "Ground") {
    return "<layer id=\"1\" name=\"" + name + "\" width=\"3\" height=\"2\">" + data + "</layer>";
}

// The gids 1 2 3 / 4 5 40: tiles 0 1 2 / 3 4 39 of the one tileset.
const std::vector<uint32_t> kGids = {1, 2, 3, 4, 5, 40};
// What kGids must read back as: each gid less the tileset's firstgid, which is 1.
const std::vector<int32_t> kTiles = {0, 1, 2, 3, 4, 39};

// The layout of base64 layer data before compression: four bytes a cell, low byte first, so gid 40
// is 28 00 00 00 and a 3 x 2 layer takes 24 bytes.
QByteArray LittleEndian(const std::vector<uint32_t>& gids) {
    QByteArray bytes;
    for (uint32_t g : gids)
        for (int i = 0; i < 4; ++i)
            bytes.append(char(g >> (8 * i)));
    return bytes;
}

// zlib (windowBits 15) or gzip (15 + 16) compression.
QByteArray Deflate(const QByteArray& bytes, int windowBits) {
    // The zeroed struct matters: null allocator fields make zlib use its own.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the output can take, so the single Z_FINISH call below
    // can finish and return Z_STREAM_END. It needs the initialised stream.
    QByteArray out(qsizetype(deflateBound(&s, uLong(bytes.size()))), '\0');
    // next_in may be declared without const, but deflate only reads from it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer from the bound down to the bytes really written; leftover zeros would
    // otherwise follow the stream.
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// Row-by-row cells of a document.
std::vector<int32_t> RowCells(const MapDocument& doc) {
    // Goes along each row first, the order of TMX layer data, so the result lines up with a gid
    // list.
    std::vector<int32_t> cells;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            cells.push_back(doc.tiles.at(x, y));
    return cells;
}

struct ReadResult {
    bool ok = false;
    MapDocument doc;
    QString error;
};

// No `layer` asks for the first tile layer. The fallback name is used when the map has no "name"
// property. `error` is kept whether or not the read succeeds, so tests can print it.
ReadResult Read(const QByteArray& tmx, const std::optional<QString>& layer = std::nullopt,
                const QString& fallback = QStringLiteral("fallback")) {
    ReadResult r;
    r.ok = ReadTmx(tmx, fallback, layer, r.doc, &r.error);
    return r;
}

} // namespace

// --- Round trips ---

TEST(TmxRoundTrip, MapToTmxToMapGivesTheSameBytes) {
    ExpectTmxRoundTrips([](const QByteArray& mapBytes) {
        const MapDocument doc = FromMapBytes(mapBytes);
        QByteArray tmx;
        QString error;
        EXPECT_TRUE(WriteTmx(doc, Tiles(kVillageTiles), tmx, &error)) << error.toStdString();
        // A fallback that none of the maps is called: if the name were taken from it and not from
        // the property, the bytes would differ.
        const ReadResult back = Read(tmx, std::nullopt, QStringLiteral("not this"));
        EXPECT_TRUE(back.ok) << back.error.toStdString();
        // ReadTmx is given bytes and no path, so it must not make one up.
        EXPECT_TRUE(back.doc.filePath.isEmpty());
        return ToMapBytes(back.doc);
    });
}

TEST(TmxWriter, WritesWhatTiledWrites) {
    MapDocument doc;
    ResetMapDocument(doc, "Caf\xE9", 3, 2);
    // Column i % 3, row i / 3: index 4 is cell (1, 1).
    for (int32_t i = 0; i < 6; ++i)
        doc.tiles.at(i % 3, i / 3) = kTiles[size_t(i)];
    QByteArray tmx;
    QString error;
    // The count is 40 and not the village's 39, since the last cell holds tile 39.
    ASSERT_TRUE(
        WriteTmx(doc, {40, QStringLiteral("../tiles/my tiles.bmp"), QSize(8, 320)}, tmx, &error));
    // The Latin-1 name as UTF-8 characters; the cells as gid = tile + 1 in Tiled's CSV layout.
    EXPECT_TRUE(tmx.contains("<property name=\"name\" value=\"Caf\xC3\xA9\"/>")) << tmx.data();
    EXPECT_TRUE(tmx.contains("orientation=\"orthogonal\" renderorder=\"right-down\" width=\"3\" "
                             "height=\"2\" tilewidth=\"8\" tileheight=\"8\" infinite=\"0\""));
    EXPECT_TRUE(tmx.contains("tilecount=\"40\" columns=\"1\""));
    EXPECT_TRUE(tmx.contains("<image source=\"../tiles/my tiles.bmp\" width=\"8\" "
                             "height=\"320\"/>"));
    // The comma closes each row but the last, so the number of fields equals the number of cells.
    EXPECT_TRUE(tmx.contains("<data encoding=\"csv\">\n1,2,3,\n4,5,40\n</data>")) << tmx.data();
}

TEST(TmxWriter, RefusesWhatATmxMapCannotHold) {
    struct Case {
        const char* label;
        QByteArray name;
        int32_t width, height;
        std::function<int32_t(int32_t, int32_t)> cell;
        TmxTileset tileset;
        QString error;
    };
    const auto zero = [](int32_t, int32_t) { return 0; };
    // Row 0 good; in rows 1 and 2 column 2 holds 10, the others 3 (row 1) and -1 (row 2).
    const auto outside = [](int32_t x, int32_t y) {
        return y == 0 ? 0 : x == 2 ? 10 : y == 1 ? 3 : -1;
    };
    // The first case pins down the order of the search. Row 1 is 3, 3, 10, 3 and row 2 is -1, -1,
    // 10, -1, so with tiles 0 to 9 there is one bad cell and then four, 5 in all. Going row by row
    // finds (2, 1) first; going column by column would name (0, 2).
    const std::vector<Case> cases = {
        {"a tile past the last and negative ones", "Map", 4, 3, outside, Tiles(10),
         "Cell (2, 1) holds tile 10, which the tileset (tiles 0 to 9) doesn't have; 5 cells in "
         "all hold no tile of the tileset."},
        {"a single bad cell", "Map", 2, 2,
         [](int32_t x, int32_t y) { return x == 1 && y == 1 ? INT32_MIN : 1; }, Tiles(2),
         "Cell (1, 1) holds tile -2147483648, which the tileset (tiles 0 to 1) doesn't have; 1 "
         "cell in all hold no tile of the tileset."},
        {"an empty tileset", "Map", 1, 1, zero, Tiles(0),
         "Cell (0, 0) holds tile 0, which the tileset (no tiles) doesn't have; 1 cell in all "
         "hold no tile of the tileset."},
        {"a control byte in the name", QByteArray("Bad\x01name"), 1, 1, zero, Tiles(39),
         "The map's name holds the control byte 0x01, which a TMX map can't carry."},
        {"a line feed in the name", QByteArray("Two\nlines"), 1, 1, zero, Tiles(39),
         "The map's name holds the control byte 0x0A, which a TMX map can't carry."},
        {"too wide", "Map", 256, 1, zero, Tiles(39),
         "The map is 256 × 1 cells; a TMX map for Brindle has 1 to 255 columns and rows."},
        {"no rows", "Map", 3, 0, zero, Tiles(39),
         "The map is 3 × 0 cells; a TMX map for Brindle has 1 to 255 columns and rows."},
        // Tiled would see two columns of tiles in it.
        {"a tileset 16 pixels wide", "Map", 1, 1, zero, Tiles(39, 16),
         "The tileset bitmap is 16 pixels wide; Tiled would cut it into more columns than one "
         "and number its tiles otherwise, so a TMX map needs a tileset 8 pixels wide."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapDocument doc;
        ResetMapDocument(doc, c.name, c.width, c.height);
        // With no rows the inner loop doesn't run, so the empty map gets as far as WriteTmx.
        for (int32_t x = 0; x < c.width; ++x)
            for (int32_t y = 0; y < c.height; ++y)
                doc.tiles.at(x, y) = c.cell(x, y);
        // A refusal must leave the output as it was; a half-written map would show here.
        QByteArray tmx = "untouched";
        QString error;
        EXPECT_FALSE(WriteTmx(doc, c.tileset, tmx, &error));
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        EXPECT_EQ(tmx, "untouched");
    }
}

TEST(TmxPaths, ImageSourceIsRelativeToTheTmxFolderAndNameDropsTheExtension) {
    // The path climbs from the folder of the TMX file and not from the file itself: one ".." from
    // maps/, none from /p, and three from /p/a/b up to the root they share.
    EXPECT_EQ(TmxImageSource("/p/maps/town.tmx", "/p/tiles/tiles.bmp"), "../tiles/tiles.bmp");
    EXPECT_EQ(TmxImageSource("/p/town.tmx", "/p/tiles/tiles.bmp"), "tiles/tiles.bmp");
    EXPECT_EQ(TmxImageSource("/p/a/b/town.tmx", "/q/t.bmp"), "../../../q/t.bmp");
    // Only the last extension goes, so a dot inside the name survives.
    EXPECT_EQ(TmxFallbackName("maps/town.v2.tmx"), "town.v2");
    EXPECT_EQ(TmxFallbackName("/p/Caf\u00e9.tmx"), QStringLiteral("Caf\u00e9"));
}

// --- Reading what Tiled writes ---

TEST(TmxReader, ReadsEveryDataEncoding) {
    // 24 bytes, which is 32 base64 characters; the split case puts its line break after the
    // eighth.
    const QByteArray raw = LittleEndian(kGids);
    struct Case {
        const char* label;
        QByteArray data;
    };
    // Each entry spells the same six gids, so one expected list serves them all.
    const std::vector<Case> cases = {
        {"CSV as Tiled writes it", "<data encoding=\"csv\">\n1,2,3,\n4,5,40\n</data>"},
        {"CSV on one line with spaces", "<data encoding=\"csv\"> 1 ,2,\t3,4 , 5,40</data>"},
        {"XML tiles", "<data>\n <tile gid=\"1\"/>\n <tile gid=\"2\"/><tile gid=\"3\"/>"
                      "<tile gid=\"4\"/><tile gid=\"5\"></tile><tile gid=\"40\"/>\n</data>"},
        {"base64", "<data encoding=\"base64\">\n   " + raw.toBase64() + "\n  </data>"},
        {"base64 split over lines",
         "<data encoding=\"base64\">" + raw.toBase64().insert(8, "\n ") + "</data>"},
        {"base64 zlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                            Deflate(raw, 15).toBase64() + "</data>"},
        {"base64 gzip", "<data encoding=\"base64\" compression=\"gzip\">" +
                            Deflate(raw, 15 + 16).toBase64() + "</data>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = Read(Tmx(kOneTileset + Layer(c.data)));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.doc.width, 3);
        EXPECT_EQ(r.doc.height, 2);
        EXPECT_EQ(RowCells(r.doc), kTiles);
    }
}

TEST(TmxReader, EmptyCellsBecomeTileZero) {
    // Gid 0 means no tile, yet a map cell must hold one, so it becomes tile 0, just as gid 1 does.
    // The difference is lost on reading; gid 7 becomes tile 6.
    const ReadResult csv =
        Read(Tmx(kOneTileset + Layer("<data encoding=\"csv\">0,0,7,0,0,0</data>")));
    ASSERT_TRUE(csv.ok) << csv.error.toStdString();
    EXPECT_EQ(RowCells(csv.doc), (std::vector<int32_t>{0, 0, 6, 0, 0, 0}));
    // Tiled writes an empty cell as <tile/>; an all-empty layer needs no tileset at all.
    const ReadResult xml = Read(Tmx(Layer("<data><tile/><tile/><tile/><tile/><tile/><tile/>"
                                          "</data>")));
    ASSERT_TRUE(xml.ok) << xml.error.toStdString();
    EXPECT_EQ(RowCells(xml.doc), std::vector<int32_t>(6, 0));
}

TEST(TmxReader, CellsTakeTheirIndexWithinTheTilesetOfTheFirstTile) {
    // Listed out of order; the external one is known by its firstgid only, its file unread.
    const QByteArray tilesets =
        "<tileset firstgid=\"50\" source=\"/etc/passwd\"/>"
        "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"20\" "
        "columns=\"1\"><image source=\"a.bmp\" width=\"8\" height=\"160\"/></tileset>"
        "<tileset firstgid=\"21\" name=\"b\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"29\" "
        "columns=\"1\"><image source=\"b.bmp\" width=\"8\" height=\"232\"/></tileset>";
    struct Case {
        const char* label;
        QByteArray csv;
        std::vector<int32_t> tiles;
    };
    // A gid belongs to the tileset with the highest firstgid not above it, and its tile is the
    // distance from there: 49 - 21 = 28, 30 - 21 = 9. The external tileset gives no tile count, so
    // 1050 is accepted as tile 1000. Empty cells belong to no tileset and don't settle which one
    // the map uses.
    const std::vector<Case> cases = {
        {"the second tileset", "0,21,22,49,0,30", {0, 0, 1, 28, 0, 9}},
        {"the first tileset", "1,20,0,0,0,2", {0, 19, 0, 0, 0, 1}},
        {"the external tileset", "50,0,0,0,0,1050", {0, 0, 0, 0, 0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r =
            Read(Tmx(tilesets + Layer("<data encoding=\"csv\">" + c.csv + "</data>")));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(RowCells(r.doc), c.tiles);
    }
}

TEST(TmxReader, TakesTheNamedLayerOrTheFirstTileLayer) {
    // "Top" names an object group, an image layer, a tile layer inside a group and one outside it.
    // Only tile layers count, and the grouped one comes first in the file, so its gid 2, tile 1,
    // is expected rather than the gid 3 of the later layer.
    const QByteArray map =
        Tmx(kOneTileset +
            "<objectgroup id=\"4\" name=\"Top\"><object id=\"1\" x=\"0\" y=\"0\"/>"
            "</objectgroup>" +
            "<imagelayer id=\"5\" name=\"Top\"/>" +
            Layer("<data encoding=\"csv\">1,1,1,1,1,1</data>", "Ground") +
            "<group id=\"3\" name=\"Deco\">" +
            Layer("<data encoding=\"csv\">2,2,2,2,2,2</data>", "Top") + "</group>" +
            Layer("<data encoding=\"csv\">3,3,3,3,3,3</data>", "Top"));
    struct Case {
        std::optional<QString> layer;
        int32_t tile;
    };
    for (const Case& c : {Case{std::nullopt, 0}, Case{QStringLiteral("Ground"), 0},
                          Case{QStringLiteral("Top"), 1}}) {
        SCOPED_TRACE(c.layer.value_or("(first)").toStdString());
        const ReadResult r = Read(map, c.layer);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(RowCells(r.doc), std::vector<int32_t>(6, c.tile));
    }
    // "Deco" exists, but as a group, which isn't a tile layer.
    const ReadResult missing = Read(map, QStringLiteral("Deco"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.toStdString(), "The map has no tile layer named \"Deco\".");
}

TEST(TmxReader, NameComesFromThePropertyElseTheFileName) {
    const QByteArray layer = kOneTileset + Layer("<data encoding=\"csv\">1,1,1,1,1,1</data>");
    // Puts another property in front, so a reader that simply takes the first one fails.
    const auto withName = [&](const QByteArray& property) {
        return Tmx("<properties><property name=\"other\" value=\"x\"/>" + property +
                   "</properties>" + layer);
    };
    struct Case {
        const char* label;
        QByteArray tmx;
        QString fallback;
        QByteArray name;
    };
    // Both spellings, the character reference &#233; and the UTF-8 bytes C3 BF, must end as single
    // Latin-1 bytes, E9 and FF. A name of one space is kept as it is, neither trimmed nor taken
    // for empty.
    const std::vector<Case> cases = {
        {"Latin-1 property", withName("<property name=\"name\" value=\"Caf&#233; \xC3\xBF\"/>"),
         "file", "Caf\xE9 \xFF"},
        {"string property", withName("<property name=\"name\" type=\"string\" value=\" \"/>"),
         "file", " "},
        {"no property: the file name", Tmx(layer), QStringLiteral("S\u00e9rac"), "S\xE9rac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = Read(c.tmx, std::nullopt, c.fallback);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.doc.name, c.name);
    }
    // Latin-1 ends at U+00FF, so U+20AC and U+0141 don't fit. An XML parser turns a plain line
    // break inside an attribute into a space, so the line feed is given as element text and the
    // carriage return as &#13;, which both reach the reader unchanged.
    const struct {
        QByteArray tmx;
        QString fallback;
        QString error;
    } refused[] = {
        {withName("<property name=\"name\" value=\"\xE2\x82\xAC\"/>"), "file",
         "The map property \"name\" holds the character U+20AC, which a Brindle map name "
         "(8-bit, Latin-1) can't hold."},
        {withName("<property name=\"name\">two\nlines</property>"), "file",
         "The map property \"name\" holds the control character 0x0A, which a map name can't "
         "hold."},
        {withName("<property name=\"name\" value=\"a&#13;b\"/>"), "file",
         "The map property \"name\" holds the control character 0x0D, which a map name can't "
         "hold."},
        {withName("<property name=\"name\" type=\"int\" value=\"5\"/>"), "file",
         "The map property \"name\" is of type \"int\", not a string."},
        {Tmx(layer), QStringLiteral("\u0141\u00f3d\u017a"),
         "The file name holds the character U+0141, which a Brindle map name (8-bit, Latin-1) "
         "can't hold."},
        // Its export would be the hidden file map/.z80.
        {withName("<property name=\"name\" value=\"\"/>"), "file",
         "The map property \"name\" gives an empty map name; a map needs one, as its export is "
         "named after it."},
        {Tmx(layer), QString(),
         "The file name gives an empty map name; a map needs one, as its export is named after "
         "it."},
    };
    for (const auto& c : refused) {
        const ReadResult r = Read(c.tmx, std::nullopt, c.fallback);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
    }
}

// --- Refusals ---

TEST(TmxReader, RefusesWhatABrindleMapCannotHoldOrWhatIsMalformed) {
    // For cases where the gids are at fault. The top bits of a gid are flags: 2147483653 is 2^31 +
    // 5, tile gid 5 flipped horizontally, and 536870913 is 2^29 + 1, gid 1 with the diagonal flag.
    // The fifth field of a map 3 wide is cell (1, 1).
    const auto csvLayer = [](const QByteArray& csv) {
        return kOneTileset + Layer("<data encoding=\"csv\">" + csv + "</data>");
    };
    // Sound content for the cases whose fault lies elsewhere, so the error can't come from the
    // layer.
    const QByteArray good = csvLayer("1,2,3,4,5,6");
    // Shared by the cases that spell out their own <map> attributes, so that only the attribute
    // under test is off.
    const QByteArray size = "tilewidth=\"8\" tileheight=\"8\"";
    struct Case {
        const char* label;
        QByteArray tmx;
        QString error;
    };
    const std::vector<Case> cases = {
        {"isometric", Tmx(good, "orientation=\"isometric\" width=\"3\" height=\"2\" " + size),
         "The map's orientation is \"isometric\"; Brindle maps are orthogonal."},
        {"no orientation", Tmx(good, "width=\"3\" height=\"2\" " + size),
         "The map's orientation is \"\"; Brindle maps are orthogonal."},
        {"16 x 16 tiles",
         Tmx(good, "orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"16\" "
                   "tileheight=\"16\""),
         "The map's tiles are 16 × 16 pixels; Brindle's are 8 × 8."},
        {"infinite",
         Tmx(good, "orientation=\"orthogonal\" width=\"3\" height=\"2\" infinite=\"1\" " + size),
         "The map is infinite; Brindle maps have a fixed size (turn off \"Infinite\" in Tiled's "
         "map properties)."},
        {"width 0", Tmx(good, "orientation=\"orthogonal\" width=\"0\" height=\"2\" " + size),
         "The map is 0 × 2 cells; Brindle maps have 1 to 255 columns and rows."},
        {"height 256", Tmx(good, "orientation=\"orthogonal\" width=\"3\" height=\"256\" " + size),
         "The map is 3 × 256 cells; Brindle maps have 1 to 255 columns and rows."},
        {"negative width",
         Tmx(good, "orientation=\"orthogonal\" width=\"-3\" height=\"2\" " + size),
         "The map is -3 × 2 cells; Brindle maps have 1 to 255 columns and rows."},
        {"flipped horizontally", Tmx(csvLayer("1,2,3,4,2147483653,6")),
         "Cell (1, 1) of the layer \"Ground\" is flipped or rotated, which a Brindle map can't "
         "show."},
        {"rotated (diagonal flag)", Tmx(csvLayer("536870913,2,3,4,5,6")),
         "Cell (0, 0) of the layer \"Ground\" is flipped or rotated, which a Brindle map can't "
         "show."},
        {"two tilesets",
         Tmx("<tileset firstgid=\"1\" source=\"a.tsx\"/><tileset firstgid=\"10\" "
             "source=\"b.tsx\"/>" +
             Layer("<data encoding=\"csv\">0,10,11,0,9,10</data>")),
         "Cell (1, 1) of the layer \"Ground\" takes its tile from another tileset than cell (1, "
         "0); a Brindle map has one tileset."},
        {"a gid below every tileset",
         Tmx("<tileset firstgid=\"10\" source=\"a.tsx\"/>" +
             Layer("<data encoding=\"csv\">0,0,5,10,10,10</data>")),
         "Cell (2, 0) of the layer \"Ground\" holds gid 5, which no tileset of the map has."},
        {"zstd",
         Tmx(kOneTileset + Layer("<data encoding=\"base64\" compression=\"zstd\">KLUv/SAYwQAA"
                                 "</data>")),
         "The layer \"Ground\" is compressed with zstd, which Brindle can't read; choose CSV or "
         "Base64 (zlib or gzip) as the tile layer format in Tiled's map properties."},
        {"unknown compression",
         Tmx(kOneTileset + Layer("<data encoding=\"base64\" compression=\"lz4\">AAAA</data>")),
         "The layer \"Ground\" has data in the unknown compression \"lz4\"."},
        {"compressed CSV",
         Tmx(kOneTileset + Layer("<data encoding=\"csv\" compression=\"zlib\">1</data>")),
         "The layer \"Ground\" has data in the unknown compression \"zlib\"."},
        {"unknown encoding", Tmx(kOneTileset + Layer("<data encoding=\"hex\">00</data>")),
         "The layer \"Ground\" has data in the unknown encoding \"hex\"."},
        {"damaged zlib",
         Tmx(kOneTileset +
             Layer("<data encoding=\"base64\" compression=\"zlib\">" +
                   Deflate(LittleEndian(kGids), 15).chopped(3).toBase64() + "</data>")),
         "The layer \"Ground\" has damaged zlib data."},
        {"gzip declared, zlib given",
         Tmx(kOneTileset + Layer("<data encoding=\"base64\" compression=\"gzip\">" +
                                 Deflate(LittleEndian(kGids), 15).toBase64() + "</data>")),
         "The layer \"Ground\" has damaged gzip data."},
        {"not base64", Tmx(kOneTileset + Layer("<data encoding=\"base64\">AAA*AAAA</data>")),
         "The layer \"Ground\" has data that isn't base64."},
        {"base64 a cell short",
         Tmx(kOneTileset + Layer("<data encoding=\"base64\">" +
                                 LittleEndian({1, 2, 3, 4, 5}).toBase64() + "</data>")),
         "The layer \"Ground\" holds 5 cells; a 3 × 2 map has 6."},
        {"base64 a byte over",
         Tmx(kOneTileset + Layer("<data encoding=\"base64\">" +
                                 (LittleEndian(kGids) + "x").toBase64() + "</data>")),
         "The layer \"Ground\" holds 25 bytes of data; a 3 × 2 map has 6 cells of 4 bytes."},
        {"CSV a cell short", Tmx(csvLayer("1,2,3,4,5")),
         "The layer \"Ground\" holds 5 cells; a 3 × 2 map has 6."},
        {"CSV a cell over", Tmx(csvLayer("1,2,3,4,5,6,7")),
         "The layer \"Ground\" holds more cells than the 6 of a 3 × 2 map."},
        {"CSV trailing comma", Tmx(csvLayer("1,2,3,4,5,6,")),
         "The layer \"Ground\" has an empty CSV field."},
        {"CSV empty field", Tmx(csvLayer("1,2,,3,4,5,6")),
         "The layer \"Ground\" has an empty CSV field."},
        {"CSV missing comma", Tmx(csvLayer("1,2,3 4,5,6")),
         "The layer \"Ground\" has CSV numbers without a comma between them."},
        {"CSV sign", Tmx(csvLayer("1,2,3,-4,5,6")),
         "The layer \"Ground\" has the character \"-\" in its CSV data."},
        {"CSV gid past 32 bits", Tmx(csvLayer("1,2,3,4294967296,5,6")),
         "The layer \"Ground\" has a CSV number too large for a gid."},
        {"XML tile gid not a number", Tmx(kOneTileset + Layer("<data><tile gid=\"0x1\"/></data>")),
         "The layer \"Ground\" has the tile gid \"0x1\", not a number."},
        {"XML tiles with text", Tmx(kOneTileset + Layer("<data><tile/>1<tile/></data>")),
         "The layer \"Ground\" has text among its <tile> elements."},
        {"XML tiles too many",
         Tmx(kOneTileset + Layer("<data>" + QByteArray("<tile/>").repeated(7) + "</data>")),
         "The layer \"Ground\" holds more cells than the 6 of a 3 × 2 map."},
        {"chunks", Tmx(kOneTileset + Layer("<data encoding=\"csv\"><chunk x=\"0\"/></data>")),
         "The layer \"Ground\" is stored in chunks, as only infinite maps are."},
        {"layer size differs",
         Tmx(kOneTileset + "<layer id=\"1\" name=\"Ground\" width=\"2\" height=\"3\">"
                           "<data encoding=\"csv\">1,2,3,4,5,6</data></layer>"),
         "The layer \"Ground\" is 2 × 3 cells, the map 3 × 2."},
        {"layer without data", Tmx(kOneTileset + Layer("")), "The layer \"Ground\" has no data."},
        {"two data elements",
         Tmx(kOneTileset + Layer("<data encoding=\"csv\">1,2,3,4,5,6</data>"
                                 "<data encoding=\"csv\">1,2,3,4,5,6</data>")),
         "The layer \"Ground\" has more than one <data>."},
        {"no tile layer", Tmx(kOneTileset + "<objectgroup id=\"1\" name=\"o\"/>"),
         "The map has no tile layer."},
        {"bad firstgid", Tmx("<tileset firstgid=\"0\" source=\"a.tsx\"/>" + good),
         "A tileset's firstgid is \"0\", not a gid."},
        {"same firstgid twice",
         Tmx("<tileset firstgid=\"1\" source=\"a.tsx\"/><tileset firstgid=\"1\" "
             "source=\"b.tsx\"/>" +
             Layer("<data encoding=\"csv\">1,2,3,4,5,6</data>")),
         "Two tilesets have the firstgid 1."},
        {"not a map", "<?xml version=\"1.0\"?><tileset firstgid=\"1\"/>",
         "The file is not a TMX map: its root element is <tileset>, not <map>."},
        {"empty file", "",
         "The file is not well-formed XML (line 1, column 0): Premature end of document."},
        {"cut short", Tmx(good).chopped(10),
         "The file is not well-formed XML (line 3, column 237): Premature end of document."},
        {"a second root", Tmx(good) + "<map/>",
         "The file is not well-formed XML (line 5, column 6): Extra content at end of "
         "document."},
        {"an undeclared entity",
         Tmx("<properties><property name=\"name\" value=\"&boom;\"/>"
             "</properties>" +
             good),
         "The file is not well-formed XML (line 3, column 47): Entity 'boom' not declared."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapDocument doc;
        // Its size and name differ from those of the maps read, so a reader that fills the
        // document before it has checked everything is caught below.
        ResetMapDocument(doc, "Kept", 2, 2);
        QString error;
        EXPECT_FALSE(ReadTmx(c.tmx, QStringLiteral("file"), std::nullopt, doc, &error));
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        EXPECT_EQ(doc.name, "Kept");
        EXPECT_EQ(doc.width, 2);
    }
}

// Hostile files are refused after reading only what gives them away: no entity is expanded,
// no nesting is followed past a fixed depth, no stream is inflated past the map's cells.
TEST(TmxReader, RefusesHostileInputWithinBoundedWork) {
    // Each entity repeats the one before it many times over, so expanding the last would multiply
    // the text at every level. The XML declaration is cut from Tmx's output because it may only
    // stand at the very start of a file, and the DTD has to come before <map>.
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map [\n <!ENTITY a \"aaaaaaaaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        " <!ENTITY ext SYSTEM \"file:///etc/passwd\">\n]>\n" +
        Tmx("<properties><property name=\"name\" value=\"&f;&ext;\"/></properties>" + kOneTileset +
            Layer("<data encoding=\"csv\">1,2,3,4,5,6</data>"))
            .mid(int(strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")));
    // None of the groups is closed. The expected error is the depth limit, so the reader must stop
    // there and not get as far as the missing end tags.
    const QByteArray nested = Tmx(QByteArray("<group>").repeated(1000000) + Layer(""));
    // 100 MiB of zeros in 100 KiB, for a map of 255 x 255 cells (255 KiB).
    const QByteArray bomb =
        Tmx(kOneTileset +
                "<layer id=\"1\" name=\"Ground\" width=\"255\" height=\"255\">"
                "<data encoding=\"base64\" compression=\"zlib\">" +
                Deflate(QByteArray(100 * 1024 * 1024, '\0'), 15).toBase64() + "</data></layer>",
            "orientation=\"orthogonal\" width=\"255\" height=\"255\" tilewidth=\"8\" "
            "tileheight=\"8\"");
    // Ten million cells of CSV for a map of six.
    const QByteArray manyCells =
        Tmx(kOneTileset +
            Layer("<data encoding=\"csv\">" + QByteArray("1,").repeated(10000000) + "1</data>"));
    // Four million characters decode to 3,000,000 bytes, where six cells take 24. Zero bytes are
    // no zlib stream either, so the expected message shows that the length is judged before
    // anything is inflated.
    const QByteArray longBase64 =
        Tmx(kOneTileset + Layer("<data encoding=\"base64\" compression=\"zlib\">" +
                                QByteArray("AAAA").repeated(1000000) + "</data>"));
    QByteArray huge = Tmx(kOneTileset + Layer("<data encoding=\"csv\">1,2,3,4,5,6</data>"));
    // White space after the root element is valid XML, so the size alone makes this file fail. The
    // map's own bytes put it over the limit.
    huge.append(kTmxMaxBytes, ' ');

    // `tmx` is a reference to spare copies of these large arrays, so the cases may only refer to
    // the named variables above, never to a temporary.
    struct Case {
        const char* label;
        const QByteArray& tmx;
        QString error;
    };
    // The bomb's message counts 255 x 255 = 65025 cells; the other layers are measured against the
    // 6 cells of Tmx's default map.
    const std::vector<Case> cases = {
        {"entity expansion and an external entity", laughs,
         "The file has a document type declaration (DTD), which a TMX map never needs; it is "
         "refused."},
        {"a million nested groups", nested, "The file nests elements more than 64 deep."},
        {"a zlib bomb", bomb, "The layer \"Ground\" inflates to more than its 65025 cells."},
        {"a CSV of ten million cells", manyCells,
         "The layer \"Ground\" holds more cells than the 6 of a 3 × 2 map."},
        {"base64 far beyond the cells", longBase64,
         "The layer \"Ground\" holds more data than its 6 cells can fill."},
        {"a file over the size limit", huge,
         "The file is larger than 32 MiB, far more than a map of 255 × 255 cells needs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = Read(c.tmx);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
    }
}

// --- Tiled itself ---

namespace {

// Holds one Editor that Tileset() and Render() share. The tests mix relative names with path(), so
// both must lead to the same folder.
class TiledInterop : public InTempDir {
  protected:
    // The project's layout: the tileset in tiles/, the TMX written into map/.
    void SetUp() override {
        // Comes first, as the relative folders below belong in the folder it prepares. A failed
        // ASSERT in SetUp keeps the test body from running.
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("tiles")));
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("map")));
        ASSERT_TRUE(QFile::copy(kTilesBmp, QStringLiteral("tiles/tiles.bmp")));
    }
    // Besides describing the tileset, this loads it into `editor`. Call it before Render, which
    // loads no tiles itself. The returned image source is relative to map/, where the tests write
    // their TMX files, so a TMX put elsewhere would not find the bitmap.
    TmxTileset Tileset() {
        EXPECT_TRUE(LoadTileset(QStringLiteral("tiles/tiles.bmp"), editor.tileset));
        return {editor.tileset.fullTiles(),
                TmxImageSource(path("map/out.tmx"), path("tiles/tiles.bmp")),
                editor.tileset.image.size()};
    }
    // The map at 8 pixels per cell, as the editor and brindle-cli screenshot draw it.
    QImage Render(const MapDocument& doc) {
        editor.doc = doc;
        // A new QImage has undefined content, so it is filled before drawing. A map of 3 x 2 cells
        // gives 24 x 16 pixels, the size the TMX has at scale 1.
        editor.layer = QImage(8 * doc.width, 8 * doc.height, QImage::Format_RGB32);
        editor.layer.fill(Qt::black);
        DrawAllCells(editor);
        return editor.layer;
    }
    Editor editor;
};

MapDocument EveryTileMap(int32_t tiles) {
    // Every tile once in the first row, then each next to every other in a diagonal pattern.
    MapDocument doc;
    // One column per tile, so `tiles` may be at most 255 for the map to fit a TMX file.
    ResetMapDocument(doc, "Every tile", tiles, 5);
    for (int32_t x = 0; x < tiles; ++x)
        for (int32_t y = 0; y < 5; ++y)
            doc.tiles.at(x, y) = (x + y * (y + 3)) % tiles;
    // Rows 0 to 4 are shifted by y * (y + 3) = 0, 4, 10, 18 and 28. With 39 tiles cell (38, 1) is
    // 42 % 39 = tile 3. The uneven shifts put different tiles above one another from row to row.
    return doc;
}

} // namespace

TEST_F(TiledInterop, TmxRasterizerDrawsOurTmxAsWeDrawTheMap) {
    if (!TiledInstalled("tmxrasterizer"))
        GTEST_SKIP() << "tmxrasterizer is not installed (Debian package tiled)";
    const TmxTileset tileset = Tileset();
    // Ties the constant used by the other tests to the real bitmap: if the example tiles grow,
    // this fails first.
    ASSERT_EQ(tileset.tileCount, kVillageTiles);
    ASSERT_EQ(tileset.imageSource, "../tiles/tiles.bmp");
    for (const MapDocument& doc : {FromMapBytes(ReadAll(kVillage)), EveryTileMap(kVillageTiles)}) {
        SCOPED_TRACE(doc.name.toStdString());
        QByteArray tmx;
        QString error;
        ASSERT_TRUE(WriteTmx(doc, tileset, tmx, &error)) << error.toStdString();
        // Written where Tileset() assumed it, so that the relative image source leads to the
        // copied bitmap.
        WriteAll(path("map/out.tmx"), tmx);
        ExpectTmxRasterizerDraws(path("map/out.tmx"), Render(doc), dir.path());
    }
}

// Tiled keeps a map's tile layer format when it saves it: each of ours, saved again by Tiled
// itself, reads back to the same map.
TEST_F(TiledInterop, ReadsWhatTiledSavesInEachLayerFormat) {
    if (!TiledInstalled("tiled"))
        GTEST_SKIP() << "tiled is not installed";
    const MapDocument village = FromMapBytes(ReadAll(kVillage));
    QByteArray tmx;
    QString error;
    ASSERT_TRUE(WriteTmx(village, Tileset(), tmx, &error)) << error.toStdString();
    // Takes the element from "<data" up to and including "</data>", whose 7 characters are added
    // to the end position. It must match the text exactly, since it is searched for again when the
    // formats are swapped in.
    const QByteArray csv =
        tmx.mid(tmx.indexOf("<data"), tmx.indexOf("</data>") + 7 - tmx.indexOf("<data"));
    // WriteTmx numbers tiles from gid 1, so gid = tile + 1. The order is row by row, as in the
    // CSV.
    std::vector<uint32_t> gids;
    for (int32_t y = 0; y < village.height; ++y)
        for (int32_t x = 0; x < village.width; ++x)
            gids.push_back(uint32_t(village.tiles.at(x, y) + 1));
    QByteArray xmlTiles = "<data>";
    for (uint32_t g : gids)
        xmlTiles += "<tile gid=\"" + QByteArray::number(g) + "\"/>";
    xmlTiles += "</data>";
    const QByteArray raw = LittleEndian(gids);
    struct Case {
        const char* label;
        QByteArray data;
        const char* saved; // what Tiled's <data> starts with
    };
    // Each `saved` text includes the closing bracket, so plain base64 can't be mistaken for a
    // compressed layer.
    const std::vector<Case> cases = {
        {"CSV", csv, "<data encoding=\"csv\">"},
        {"XML", xmlTiles, "<data>"},
        {"base64", "<data encoding=\"base64\">" + raw.toBase64() + "</data>",
         "<data encoding=\"base64\">"},
        {"zlib",
         "<data encoding=\"base64\" compression=\"zlib\">" + Deflate(raw, 15).toBase64() +
             "</data>",
         "<data encoding=\"base64\" compression=\"zlib\">"},
        {"gzip",
         "<data encoding=\"base64\" compression=\"gzip\">" + Deflate(raw, 15 + 16).toBase64() +
             "</data>",
         "<data encoding=\"base64\" compression=\"gzip\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray input = tmx;
        // Only the layer data changes; the header, the name and the tileset stay as WriteTmx wrote
        // them. In the CSV case the element is replaced by itself.
        input.replace(csv, c.data);
        WriteAll(path("map/in.tmx"), input);
        // Without this, a run that exits with 0 but writes nothing would be judged by the file of
        // the case before.
        QFile::remove(path("map/saved.tmx"));
        const CliRun run = RunTiled(QStringLiteral("tiled"),
                                    {QStringLiteral("--export-map"), QStringLiteral("tmx"),
                                     path("map/in.tmx"), path("map/saved.tmx")},
                                    path(QStringLiteral("home")));
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QByteArray saved = ReadAll(path("map/saved.tmx"));
        // Shows that Tiled saved in the format under test; if it fell back to another, the
        // comparison below could pass without testing this one. The message is cut to 2000 bytes
        // to stay readable.
        EXPECT_TRUE(saved.contains(c.saved)) << saved.left(2000).toStdString();
        const ReadResult back = Read(saved);
        ASSERT_TRUE(back.ok) << back.error.toStdString();
        // Compared with the file on disk and not with `village`, so the whole path from map file
        // to TMX, through Tiled and back, must be exact.
        EXPECT_EQ(ToMapBytes(back.doc), ReadAll(kVillage));
    }
}
