/*
 * Builds the map's text by appending to one byte array, row by row; a lone cell goes through the
 * same AppendCell, so a tile is spelled alike in both.
 */
#include "map/map_cells.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendCell(QByteArray& text, int32_t tile) {
    uint32_t magnitude = uint32_t(tile);
    if (tile < 0) {
        text.append('-');
        // Negating the unsigned value is defined even for the lowest tile, whose magnitude
        // 0x80000000 has no int32_t form.
        magnitude = 0u - magnitude;
    }
    char digits[8];
    int count = 0;
    do {
        // Digits come lowest first and are emitted backwards below: 0x1F is stored as F, 1. The
        // padding zero is stored last, so it leads.
        digits[count++] = kHexDigits[magnitude & 15u];
        magnitude >>= 4;
    } while (magnitude != 0);
    if (count < 2)
        digits[count++] = '0';
    while (count > 0)
        text.append(digits[--count]);
}

} // namespace

QByteArray CellText(int32_t tile) {
    QByteArray text;
    AppendCell(text, tile);
    return text;
}

QByteArray QuotedName(const QByteArray& name) {
    QByteArray quoted("\"");
    for (const char c : name) {
        // Where char is signed, 0xE9 would be negative and give a negative index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted.append('\\').append(c);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            quoted.append(c);
        } else {
            quoted.append("\\x").append(kHexDigits[byte >> 4]).append(kHexDigits[byte & 15]);
        }
    }
    return quoted.append('"');
}

QByteArray MapCellsText(const MapDocument& doc) {
    QByteArray text;
    // Three bytes a cell cover a space and two digits; longer cells just make the array grow.
    text.reserve(32 + qsizetype(doc.height) * (12 + qsizetype(doc.width) * 3));
    text.append("name ").append(QuotedName(doc.name)).append('\n');
    text.append("size ")
        .append(QByteArray::number(doc.width))
        .append(" x ")
        .append(QByteArray::number(doc.height))
        .append('\n');
    for (int32_t y = 0; y < doc.height; ++y) {
        text.append("row ").append(QByteArray::number(y)).append(':');
        for (int32_t x = 0; x < doc.width; ++x) {
            text.append(' ');
            AppendCell(text, doc.tiles.valueOrZero(x, y));
        }
        text.append('\n');
    }
    return text;
}
