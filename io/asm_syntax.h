#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The assembler syntaxes the game's data is written in: the label a map gets in each, and any
// byte array as data lines of a syntax under a label. The map exports and settings.inc make
// their labels here, so that what settings.inc names is what an export defines.
//
//   dot   .db $HH lines, CR LF: asm80 and TASM-style assemblers (the editor's own Export)
//   db    label: then db $HH lines, LF: pasmo and z80asm
//   sdas  .globl label, label:: then .db 0xHH lines, LF: SDCC's sdasz80
//   c     const unsigned char label[] = { 0xHH, ... };, LF: SDCC and z88dk
enum class AsmSyntax { Dot, Db, Sdas, C };

// The syntaxes' names, in the order above.
QStringList AsmSyntaxNames();

// The syntax of that name; false for a name that is none.
bool AsmSyntaxFromName(const QString& name, AsmSyntax* syntax);
QString AsmSyntaxName(AsmSyntax syntax);

// The extension of a file of the syntax: ".z80", ".asm", ".s", ".c".
QString AsmFileExtension(AsmSyntax syntax);

// CR LF for dot, LF for the others.
QByteArray AsmLineEnd(AsmSyntax syntax);

// The map's name as the dot label spells it after "map_": lower-cased by Latin-1 rules,
// spaces turned into "_", nothing else changed.
QByteArray LowerLabelName(const QByteArray& name);

// The label of the map named `name`: "map_" and LowerLabelName. In dot every name makes one,
// as the editor's Export writes it. In the others the label holds only a to z, digits and "_"
// (what every assembler and C compiler of the syntax takes), and in sdas and c it is at most
// as long as sdasz80 and SDCC keep names apart; a name that can't make one gives false with
// the reason, naming the map's name, in `error`.
bool AsmMapLabel(AsmSyntax syntax, const QByteArray& name, QByteArray* label, QString* error);

// The label as the syntax's tools compare labels: two maps of one key clash. dot's asm80
// ignores the letter case (A to Z), the others compare them exactly.
QByteArray AsmLabelKey(AsmSyntax syntax, const QByteArray& label);

// `bytes` as data lines of `syntax` that define `label`: the label line (a global symbol in
// sdas, a const array in c), then the bytes as hexadecimal items, `perLine` to a line, the
// first `firstLine` of them on a line of their own when it is above 0. Every line ends with
// the syntax's line end. `bytes` must not be empty (a C array can't be), nor `perLine` below 1.
QByteArray AsmDataText(AsmSyntax syntax, const QByteArray& label, QByteArrayView bytes,
                       qsizetype perLine = 16, qsizetype firstLine = 0);
