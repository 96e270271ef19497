/*
 * Turns INI text into a list of typed lines and writes such a list back in one fixed layout.
 * IniParse cuts the bytes at line breaks and hands each non-empty piece to ClassifyLine, which
 * appends one line or, for blanks alone, nothing. Blank lines and the original spacing are not
 * kept, so a file that is read and written again need not match byte for byte.
 */
#include "project/ini_document.h"

#include <algorithm>
#include <cstring>

// The file's bytes as classified lines and back: IniParse, IniParseInteger's value rule and
// IniSerialize.

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A view of bytes that stay where they are: read lines refer into the document's contents.
QByteArray View(const char* data, qsizetype size) {
    return QByteArray::fromRawData(data, size);
}

// The first character that is not blank decides the kind. A line with neither marker nor '=' still
// becomes an entry, with an empty value.
void ClassifyLine(const char* s, qsizetype length, std::vector<IniLine>& lines) {
    qsizetype b = 0;
    while (b < length && IsBlank(s[b]))
        ++b;
    if (b == length)
        return; // only blanks and tabs
    if (s[b] == ';') {
        // Drops one space at most, because IniSerialize writes "; " itself: further spaces belong
        // to the text and survive each round trip.
        qsizetype t = b + 1;
        if (t < length && s[t] == ' ')
            ++t;
        lines.push_back({IniLineKind::Comment, View(s + t, length - t), {}});
        return;
    }
    if (s[b] == '[') {
        const char* name = s + b + 1;
        const qsizetype rest = length - b - 1;
        const auto* close = static_cast<const char*>(std::memchr(name, ']', size_t(rest)));
        // Anything after the first ']' is lost; without a ']' the name runs to the end of the
        // line.
        lines.push_back({IniLineKind::Group, View(name, close ? close - name : rest), {}});
        return;
    }
    const auto* eq = static_cast<const char*>(std::memchr(s + b, '=', size_t(length - b)));
    qsizetype keyEnd = eq ? eq - s : length;
    // "  speed = 4 " gives the key "speed" and the value "4 ": blanks around '=' go, those ending
    // the value stay.
    while (keyEnd > b && IsBlank(s[keyEnd - 1]))
        --keyEnd;
    IniLine entry{IniLineKind::Entry, View(s + b, keyEnd - b), {}};
    if (eq) {
        qsizetype v = eq - s + 1;
        while (v < length && IsBlank(s[v]))
            ++v;
        entry.value = View(s + v, length - v);
    }
    lines.push_back(std::move(entry));
}

} // namespace

// The returned lines point into `contents`, whose bytes must stay alive and unchanged as long as
// the lines are used.
std::vector<IniLine> IniParse(const QByteArray& contents) {
    std::vector<IniLine> lines;
    // Room for every line of a file with one kind of line end.
    const auto breaks = [&contents](char c) {
        return std::count(contents.cbegin(), contents.cend(), c);
    };
    lines.reserve(size_t(std::max(breaks('\n'), breaks('\r')) + 1));
    const char* p = contents.constData();
    const qsizetype n = contents.size();
    qsizetype i = 0;
    while (i < n) {
        // Any run of CR and LF is one line break.
        while (i < n && (p[i] == '\r' || p[i] == '\n'))
            ++i;
        const qsizetype start = i;
        while (i < n && p[i] != '\r' && p[i] != '\n')
            ++i;
        if (i > start)
            ClassifyLine(p + start, i - start, lines);
    }
    return lines;
}

// Reads leading digits and ignores what follows: "12abc" gives 12, and text without digits gives
// 0.
int32_t IniParseInteger(const QByteArray& value) {
    const qsizetype n = value.size();
    qsizetype i = 0;
    while (i < n && IsBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < n && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    // Saturates at the ends of the 32-bit range.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < n && value[i] >= '0' && value[i] <= '9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (value[i] - '0'));
    const int64_t signedValue = negative ? -magnitude : magnitude;
    return int32_t(std::clamp<int64_t>(signedValue, INT32_MIN, INT32_MAX));
}

QByteArray IniSerialize(const IniDocument& doc) {
    // Five bytes cover the mark with its CR LF, and also the most a line adds: " = " and CR LF for
    // an entry.
    qsizetype size = doc.utf8 ? 5 : 0;
    for (const IniLine& line : doc.lines)
        size += line.text.size() + line.value.size() + 5;
    QByteArray out;
    out.reserve(size);
    if (doc.utf8)
        out += "\xEF\xBB\xBF\r\n";
    for (const IniLine& line : doc.lines) {
        switch (line.kind) {
        case IniLineKind::Group:
            out += '[';
            out += line.text;
            out += ']';
            break;
        case IniLineKind::Comment:
            out += "; ";
            out += line.text;
            break;
        case IniLineKind::Entry:
            out += line.text;
            out += " = ";
            out += line.value;
            break;
        }
        out += "\r\n";
    }
    return out;
}
