#pragma once

#include <QString>

// brindle-cli's own texts: its name, its usage problems and the failures of what the editor
// does without a message. The failures it shares with the editor come from map/map_texts.h
// and view/view_texts.h.

inline const QString kTool = QStringLiteral("brindle-cli");

// Usage problems, after "brindle-cli: ".
inline const QString kNoVerbGiven = QStringLiteral("no verb given");
inline const QString kUnknownVerb = QStringLiteral("unknown verb \"%1\"");
inline const QString kMissingArguments = QStringLiteral("missing arguments");
inline const QString kTooManyArguments = QStringLiteral("too many arguments");
inline const QString kUnknownPacking =
    QStringLiteral("unknown packing method \"%1\" (the one there is: zx0)");
// What export --pack --verbose prints for each stream: the output and its delta.
inline const QString kPackedDelta = QStringLiteral("%1: delta %2\n");

inline const QString kScreenshotFailedTitle = QStringLiteral("Screenshot error");
inline const QString kScreenshotFailedText = QStringLiteral("Can't write screenshot.");
inline const QString kMapTooLargeReason = QStringLiteral("The map is too large for an image.");
inline const QString kNotAPlainNameReason =
    QStringLiteral("the map's name holds a slash, a backslash or a 0x00 byte");
// What the tool refuses before it writes anything, as the reason after the output's path.
inline const QString kOutputIsAnInputReason =
    QStringLiteral("The output is the same file as the input \"%1\"; nothing was written.");
inline const QString kMapsOfOneNameReason =
    QStringLiteral("The maps \"%1\" and \"%2\" are both named \"%3\"; nothing was exported.");

inline const QString kTmxFailedTitle = QStringLiteral("TMX error");
inline const QString kToTmxRefusedText = QStringLiteral("Can't convert map to TMX.");
inline const QString kTmxWriteFailedText = QStringLiteral("Can't write TMX map.");
inline const QString kTmxReadFailedText = QStringLiteral("Can't read TMX map.");

// The settings verb: data.ini read or created, then settings.inc written.
inline const QString kSettingsFailedTitle = QStringLiteral("OpenFile() error");
inline const QString kDatabaseFailedText =
    QStringLiteral("Can't read or create the project database.");
inline const QString kSettingsWriteFailedText = QStringLiteral("Can't write settings.");

// The check: one line a problem, after "FILE: ".
inline const QString kCheckCutShort =
    QStringLiteral("The file ends after %1 of its %2 cells; the others read as tile 0.");
inline const QString kCheckCellWithoutTile =
    QStringLiteral("Cell (%1, %2) holds tile %3, which the tileset (%4) doesn't have.");
inline const QString kCheckMoreCellsWithoutTile = QStringLiteral("%1 no tile of the tileset.");
inline const QString kCheckNoStartMap = QStringLiteral("No start map: \"%1\" is empty.");
inline const QString kCheckStartMapFailed =
    QStringLiteral("The start map \"%1\" can't be loaded: %2");
inline const QString kOutsideTheProjectReason =
    QStringLiteral("it lies outside the project folder");
inline const QString kCheckTooManyAttacks =
    QStringLiteral("\"%1\" announces more attacks than the %2 the game can hold.");
inline const QString kCheckAttackMissing =
    QStringLiteral("Attack %1 is missing (\"%2\" announces attacks 0 to %3).");
inline const QString kCheckAttackIncomplete = QStringLiteral("Attack %1 lacks %2.");
inline const QString kCheckMoreAttacks = QStringLiteral("%1 missing or incomplete.");

// diff, cells and merge: maps in git. Tiles and names are written as the cells text writes
// them (map/map_cells.h).
inline const QString kDiffNameLine = QStringLiteral("name: %1 -> %2");
inline const QString kDiffSizeLine = QStringLiteral("size: %1 x %2 -> %3 x %4");
inline const QString kDiffCellLine = QStringLiteral("row %1, column %2: %3 -> %4");
inline const QString kDiffRunLine = QStringLiteral("row %1, columns %2-%3: %4 -> %5");
inline const QString kDiffCountLine = QStringLiteral("%1 changed in %2");
inline const QString kOneCell = QStringLiteral("1 cell");
inline const QString kCells = QStringLiteral("%1 cells");
inline const QString kOneRun = QStringLiteral("1 run");
inline const QString kRuns = QStringLiteral("%1 runs");
inline const QString kMergeNameConflict =
    QStringLiteral("conflict: name: base %1, ours %2, theirs %3");
inline const QString kMergeSizeConflict =
    QStringLiteral("conflict: size: base %1 x %2, ours %3 x %4, theirs %5 x %6");
inline const QString kMergeCellConflict =
    QStringLiteral("conflict: row %1, column %2: base %3, ours %4, theirs %5");
// The same without a common version (an empty BASE: both sides added the map).
inline const QString kMergeNameConflictNoBase =
    QStringLiteral("conflict: name: ours %1, theirs %2");
inline const QString kMergeSizeConflictNoBase =
    QStringLiteral("conflict: size: ours %1 x %2, theirs %3 x %4");
inline const QString kMergeCellConflictNoBase =
    QStringLiteral("conflict: row %1, column %2: ours %3, theirs %4");
inline const QString kMergeConflictCount =
    QStringLiteral("%1 conflicts; \"%2\" holds our side of each.");
inline const QString kMergeOneConflict = QStringLiteral("1 conflict; \"%1\" holds our side of it.");
inline const QString kOursAndTheirs = QStringLiteral("--ours and --theirs exclude each other");
// The tileset and new-project verbs.
inline const QString kTilesetVerbFailedTitle = QStringLiteral("Tileset error");
inline const QString kTilesetMakeFailedText = QStringLiteral("Can't make tileset.");
inline const QString kGridFailedText = QStringLiteral("Can't write tileset grid.");
inline const QString kNewProjectFailedTitle = QStringLiteral("Project error");
inline const QString kNewProjectFailedText = QStringLiteral("Can't make project.");
// --syntax and --binary: usage problems, and what check says of the maps' labels and bytes.
inline const QString kUnknownSyntax = QStringLiteral("unknown syntax \"%1\" (the syntaxes: %2)");
inline const QString kSyntaxWithBinary =
    QStringLiteral("--binary writes no syntax: give --syntax or --binary");
inline const QString kPackWithBinary =
    QStringLiteral("--pack packs the binary form itself: give --pack or --binary");
inline const QString kCheckNotBytes = QStringLiteral("%1; the export refuses the map.");
inline const QString kCheckLabelClash =
    QStringLiteral("Its label %1 is also that of \"%2\": the game's build can't hold both.");
inline const QString kCheckStartLabelCase =
    QStringLiteral("Warning: settings.inc names the start map %1, while its export defines %2; an "
                   "assembler that tells letter case apart won't find it (a lower-case name "
                   "without spaces makes both the same).");
