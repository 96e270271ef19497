#pragma once

#include <QString>

// The texts and limits the map files and dialogs show, defined once for the editor, the
// command-line tool and the tests.

// Reading and writing a .map file and exporting it: the failure boxes' titles and texts.
inline const QString kMapLoadFailedTitle = QStringLiteral("ReadFile() error");
inline const QString kMapLoadFailedText = QStringLiteral("Can't load map.");
inline const QString kMapSaveFailedTitle = QStringLiteral("OpenFile() error");
inline const QString kMapSaveFailedText = QStringLiteral("Can't save map !");
inline const QString kExportFailedTitle = QStringLiteral("OpenFile() error");
inline const QString kExportFailedText = QStringLiteral("Can't export map.");

// Why a .map file was not read, where the system gives no reason.
inline const QString kMapSizeOutOfRangeReason =
    QStringLiteral("Not a map: its size is out of range for the file");
inline const QString kMapOutOfMemoryReason =
    QStringLiteral("Not enough memory for the grids of a map of this size");
// The packed export's file: the binary form packed with ZX0.
inline const QString kPackedExtension = QStringLiteral(".zx0");

// The folder, under the working directory, where the map and export dialogs start and the
// Export command writes.
inline const QString kMapFolder = QStringLiteral("map");
inline const QString kMapExtension = QStringLiteral(".map");
inline const QString kExportExtension = QStringLiteral(".z80");

// The file dialogs: titles, and the one filter each shows (label and pattern).
inline const QString kOpenMapTitle = QStringLiteral("Open...");
inline const QString kSaveMapTitle = QStringLiteral("Save as...");
inline const QString kExportAsTitle = QStringLiteral("Export as...");
inline const QString kMapFilterLabel = QStringLiteral("Map (*.map)");
inline const QString kMapFilterPattern = QStringLiteral("*.map");
inline const QString kExportFilterLabel = QStringLiteral("z80 (*.z80)");
inline const QString kExportFilterPattern = QStringLiteral("*.z80");

// The map dialogs: titles and the size range they allow.
inline const QString kNewMapTitle = QStringLiteral("New map");
inline const QString kMapParametersTitle = QStringLiteral("Parameters");
constexpr int kMinMapWidth = 12;
constexpr int kMaxMapWidth = 255;
constexpr int kMinMapHeight = 8;
constexpr int kMaxMapHeight = 255;

// Why a map has no binary form (width, height and cells as bytes), which every export of
// brindle-cli takes: the first cell whose tile is above 255, or a side above 255.
inline const QString kCellNotAByteReason =
    QStringLiteral("Cell (%1, %2) holds tile %3, which is above 255 and can't be a byte");
inline const QString kSizeNotAByteReason =
    QStringLiteral("The map is %1 x %2 cells; a byte holds a side of at most 255");
// TMX maps (map/tmx_format.h): the reasons a file is not read or a map not written.

// Counts and places in the reasons.
inline const QString kTmxOneCell = QStringLiteral("1 cell");
inline const QString kTmxCells = QStringLiteral("%1 cells");
inline const QString kTmxCellPosition = QStringLiteral("(%1, %2)");
inline const QString kTmxLayerLabel = QStringLiteral("\"%1\"");
inline const QString kTmxTileRange = QStringLiteral("tiles 0 to %1");
inline const QString kTmxNoTiles = QStringLiteral("no tiles");
inline const QString kTmxNamePropertySource = QStringLiteral("The map property \"name\"");
inline const QString kTmxFileNameSource = QStringLiteral("The file name");

// Why a TMX file was not read: its size and markup.
inline const QString kTmxTooLarge =
    QStringLiteral("The file is larger than %1 MiB, far more than a map of 255 × 255 cells needs.");
inline const QString kTmxMalformedXml =
    QStringLiteral("The file is not well-formed XML (line %1, column %2): %3");
inline const QString kTmxDtdRefused = QStringLiteral(
    "The file has a document type declaration (DTD), which a TMX map never needs; it is "
    "refused.");
inline const QString kTmxTooDeep = QStringLiteral("The file nests elements more than %1 deep.");
inline const QString kTmxTooManyAttributes =
    QStringLiteral("An element has more than %1 attributes; a TMX element has a handful.");
inline const QString kTmxTooManyItems = QStringLiteral(
    "The file holds more than 1,000,000 elements and attributes, far more than a TMX map "
    "of 255 × 255 cells needs.");
inline const QString kTmxTooMuchAttributeWork = QStringLiteral(
    "The file's elements have more attributes in all than a TMX map has by far; it is "
    "refused.");
inline const QString kTmxUndeclaredEntity =
    QStringLiteral("The file refers to the undeclared entity \"&%1;\".");

// Why a TMX file was not read: the map, its tilesets and layers.
inline const QString kTmxNotAMap =
    QStringLiteral("The file is not a TMX map: its root element is <%1>, not <map>.");
inline const QString kTmxNotOrthogonal =
    QStringLiteral("The map's orientation is \"%1\"; Brindle maps are orthogonal.");
inline const QString kTmxWrongTileSize =
    QStringLiteral("The map's tiles are %1 × %2 pixels; Brindle's are 8 × 8.");
inline const QString kTmxInfinite =
    QStringLiteral("The map is infinite; Brindle maps have a fixed size (turn off \"Infinite\" in "
                   "Tiled's map properties).");
inline const QString kTmxBadInfinite =
    QStringLiteral("The map's infinite attribute is \"%1\", neither 0 nor 1.");
inline const QString kTmxMapSizeOutOfRange =
    QStringLiteral("The map is %1 × %2 cells; Brindle maps have 1 to 255 columns and rows.");
inline const QString kTmxNamePropertyNotString =
    QStringLiteral("The map property \"name\" is of type \"%1\", not a string.");
inline const QString kTmxBadFirstGid = QStringLiteral("A tileset's firstgid is \"%1\", not a gid.");
inline const QString kTmxDuplicateFirstGid = QStringLiteral("Two tilesets have the firstgid %1.");
inline const QString kTmxNoNamedLayer = QStringLiteral("The map has no tile layer named \"%1\".");
inline const QString kTmxNoLayer = QStringLiteral("The map has no tile layer.");
inline const QString kTmxLayerSizeMismatch =
    QStringLiteral("The layer %1 is %2 × %3 cells, the map %4 × %5.");
inline const QString kTmxLayerNoData = QStringLiteral("The layer %1 has no data.");
inline const QString kTmxLayerTwoData = QStringLiteral("The layer %1 has more than one <data>.");
inline const QString kTmxUnknownEncoding =
    QStringLiteral("The layer %1 has data in the unknown encoding \"%2\".");
inline const QString kTmxZstd = QStringLiteral(
    "The layer %1 is compressed with zstd, which Brindle can't read; choose CSV or Base64 "
    "(zlib or gzip) as the tile layer format in Tiled's map properties.");
inline const QString kTmxUnknownCompression =
    QStringLiteral("The layer %1 has data in the unknown compression \"%2\".");
inline const QString kTmxLayerDataOverflow =
    QStringLiteral("The layer %1 holds more data than its %2 cells can fill.");
inline const QString kTmxTextAmongTiles =
    QStringLiteral("The layer %1 has text among its <tile> elements.");
inline const QString kTmxChunks =
    QStringLiteral("The layer %1 is stored in chunks, as only infinite maps are.");
inline const QString kTmxUnexpectedElement =
    QStringLiteral("The layer %1 has an unexpected <%2> in its data.");
inline const QString kTmxTileGidNotNumber =
    QStringLiteral("The layer %1 has the tile gid \"%2\", not a number.");
inline const QString kTmxLayerCellCount =
    QStringLiteral("The layer %1 holds %2; a %3 × %4 map has %5.");
inline const QString kTmxLayerTooManyCells =
    QStringLiteral("The layer %1 holds more cells than the %2 of a %3 × %4 map.");
inline const QString kTmxCsvNoComma =
    QStringLiteral("The layer %1 has CSV numbers without a comma between them.");
inline const QString kTmxCsvTooLarge =
    QStringLiteral("The layer %1 has a CSV number too large for a gid.");
inline const QString kTmxCsvEmptyField = QStringLiteral("The layer %1 has an empty CSV field.");
inline const QString kTmxCsvBadCharacter =
    QStringLiteral("The layer %1 has the character \"%2\" in its CSV data.");
inline const QString kTmxNotBase64 = QStringLiteral("The layer %1 has data that isn't base64.");
inline const QString kTmxCantInflate = QStringLiteral("The layer %1 can't be inflated.");
inline const QString kTmxInflatesTooMuch =
    QStringLiteral("The layer %1 inflates to more than its %2 cells.");
inline const QString kTmxDamagedCompression = QStringLiteral("The layer %1 has damaged %2 data.");
inline const QString kTmxBase64ByteCount =
    QStringLiteral("The layer %1 holds %2 bytes of data; a %3 × %4 map has %5 cells of 4 bytes.");
inline const QString kTmxCellFlipped = QStringLiteral(
    "Cell %1 of the layer %2 is flipped or rotated, which a Brindle map can't show.");
inline const QString kTmxCellNoTileset =
    QStringLiteral("Cell %1 of the layer %2 holds gid %3, which no tileset of the map has.");
inline const QString kTmxCellOtherTileset = QStringLiteral(
    "Cell %1 of the layer %2 takes its tile from another tileset than cell %3; a Brindle "
    "map has one tileset.");

// Why a TMX map's name (%1: its property or the file name) was refused.
inline const QString kTmxEmptyName =
    QStringLiteral("%1 gives an empty map name; a map needs one, as its export is named after it.");
inline const QString kTmxNameNotLatin1 = QStringLiteral(
    "%1 holds the character %2, which a Brindle map name (8-bit, Latin-1) can't hold.");
inline const QString kTmxNameControl =
    QStringLiteral("%1 holds the control character %2, which a map name can't hold.");

// Why a map was not written as TMX.
inline const QString kTmxWriteSizeOutOfRange = QStringLiteral(
    "The map is %1 × %2 cells; a TMX map for Brindle has 1 to 255 columns and rows.");
inline const QString kTmxWriteNameControl =
    QStringLiteral("The map's name holds the control byte %1, which a TMX map can't carry.");
inline const QString kTmxWriteTilesetWidth = QStringLiteral(
    "The tileset bitmap is %1 pixels wide; Tiled would cut it into more columns than one "
    "and number its tiles otherwise, so a TMX map needs a tileset 8 pixels wide.");
inline const QString kTmxWriteImageNotUtf8 =
    QStringLiteral("The tileset's file name is not UTF-8 text, which a TMX map can't refer to.");
inline const QString kTmxWriteCellsOutsideTileset = QStringLiteral(
    "Cell (%1, %2) holds tile %3, which the tileset (%4) doesn't have; %5 in all hold no "
    "tile of the tileset.");
inline const QString kTmxWriteFailed = QStringLiteral("The TMX map could not be written.");
