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
// Why a map has no binary form (one byte a side and a cell).
inline const QString kBinarySizeReason =
    QStringLiteral("The map is %1 x %2 cells; a binary form holds 1 to 255 cells a side.");
inline const QString kBinaryCellReason =
    QStringLiteral("Cell (%1, %2) holds tile %3, which is not a byte (0 to 255).");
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
