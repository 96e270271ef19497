#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>

// What the TMX reader and writer share, inside map/ (callers use map/tmx_format.h): the
// limits, the name bytes a map may hold, and the markup check that runs before the reader.
namespace tmx {

constexpr int32_t kMaxSide = 255;
constexpr int kTileSize = 8;
// Deeper than anything Tiled writes (map, group..., layer, data, tile) by far.
constexpr int kMaxDepth = 64;
// Gid bits 28 to 31: flipped horizontally, vertically, diagonally, rotated (hexagonal).
constexpr uint32_t kFlagBits = 0xF0000000u;

// "1 cell", "12 cells".
QString Cells(int64_t count);
// 0x0A, U+0100: a byte or a character as people write them.
QString Hex(unsigned value, int digits, const char* prefix);

// A map name is one line of 8-bit text, each byte a Latin-1 character in XML. Of the control
// bytes only tab is allowed: XML can't hold the others, and CR or LF would end the name line
// of the .map file.
inline bool IsAllowedNameByte(unsigned char b) {
    return b >= 0x20 || b == '\t';
}

// XML's white space: space, tab, LF and CR.
inline bool IsXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The text of the XML as the reader decodes it: in the encoding its declaration names, else
// the one its first bytes show (a byte-order mark, UTF-16 or UTF-32), else UTF-8. `utf8` tells
// that the text is the bytes read as UTF-8, which the reader may then be given as they are;
// any other text is given to the reader as it is here, so that what is checked before is what
// it reads. False, with the reader's error, for a declaration the reader refuses.
bool DecodeXml(const QByteArray& bytes, QString& text, bool& utf8, QString* error);

// Walks the markup of `xml` once, before the reader parses it, and refuses at the first of
// these it meets: a DTD, elements nested deeper than kMaxDepth, an element with more than
// kMaxAttributes attributes, more than kMaxMarkupItems elements and attributes in all, or
// attributes that together would cost the reader more than kMaxAttributeWork. Malformed
// markup ends the walk without a refusal: the reader stops there with its own error, before
// any element beyond it.
bool CheckMarkup(QStringView xml, QString* error);

} // namespace tmx
