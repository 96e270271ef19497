#include "project/ini_document.h"

#include "project/project_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Group names and keys match without regard to ASCII letter case.
QByteArray Fold(const QByteArray& s) {
    QByteArray folded(s);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

QByteArray TrimBlanks(const QByteArray& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Texts cross this layer as Latin-1; a UTF-8 file holds them as UTF-8. Bytes that are not
// valid UTF-8, and characters beyond Latin-1, come back as "?".
QByteArray ToStored(const IniDocument& doc, const QByteArray& latin1) {
    return doc.utf8 ? QString::fromLatin1(latin1).toUtf8() : latin1;
}

QByteArray FromStored(const IniDocument& doc, const QByteArray& stored) {
    return doc.utf8 ? QString::fromUtf8(stored).toLatin1() : stored;
}

void ClassifyLine(const char* s, qsizetype length, std::vector<IniLine>& lines) {
    qsizetype b = 0;
    while (b < length && IsBlank(s[b]))
        ++b;
    if (b == length)
        return; // only blanks and tabs
    if (s[b] == ';') {
        qsizetype t = b + 1;
        if (t < length && s[t] == ' ')
            ++t;
        lines.push_back({IniLineKind::Comment, QByteArray(s + t, length - t), {}});
        return;
    }
    if (s[b] == '[') {
        const char* name = s + b + 1;
        const qsizetype rest = length - b - 1;
        const auto* close = static_cast<const char*>(std::memchr(name, ']', size_t(rest)));
        lines.push_back({IniLineKind::Group, QByteArray(name, close ? close - name : rest), {}});
        return;
    }
    const auto* eq = static_cast<const char*>(std::memchr(s + b, '=', size_t(length - b)));
    qsizetype keyEnd = eq ? eq - s : length;
    while (keyEnd > b && IsBlank(s[keyEnd - 1]))
        --keyEnd;
    IniLine entry{IniLineKind::Entry, QByteArray(s + b, keyEnd - b), {}};
    if (eq) {
        qsizetype v = eq - s + 1;
        while (v < length && IsBlank(s[v]))
            ++v;
        entry.value = QByteArray(s + v, length - v);
    }
    lines.push_back(std::move(entry));
}

void EnsureGroupIndex(IniDocument& doc) {
    IniDocument::Index& index = doc.index;
    if (index.valid)
        return;
    index = IniDocument::Index{};
    index.valid = true;
    // From the end, so that of equal names the first one is kept.
    for (int i = int(doc.lines.size()) - 1; i >= 0; --i) {
        if (doc.lines[size_t(i)].kind != IniLineKind::Group)
            continue;
        index.groupLines.push_back(i);
        index.firstGroup.insert(Fold(doc.lines[size_t(i)].text), i);
    }
    std::reverse(index.groupLines.begin(), index.groupLines.end());
}

// The first group line after line `after`, or the end of the file.
int NextGroupLine(IniDocument& doc, int after) {
    EnsureGroupIndex(doc);
    const std::vector<int>& groups = doc.index.groupLines;
    const auto it = std::upper_bound(groups.begin(), groups.end(), after);
    return it == groups.end() ? int(doc.lines.size()) : *it;
}

// The first entry of the current group with this key (in stored form), or -1.
int FindEntry(IniDocument& doc, const QByteArray& storedKey) {
    EnsureGroupIndex(doc);
    IniDocument::Index& index = doc.index;
    if (index.entriesOf != doc.currentGroup) {
        index.entries.clear();
        const int end = NextGroupLine(doc, doc.currentGroup);
        // From the end, so that of equal keys the first one is kept.
        for (int i = end - 1; i > doc.currentGroup; --i)
            if (doc.lines[size_t(i)].kind == IniLineKind::Entry)
                index.entries.insert(Fold(doc.lines[size_t(i)].text), i);
        index.entriesOf = doc.currentGroup;
    }
    const auto it = index.entries.constFind(Fold(storedKey));
    return it == index.entries.constEnd() ? -1 : *it;
}

void InsertLine(IniDocument& doc, int position, IniLine line) {
    doc.lines.insert(doc.lines.begin() + position, std::move(line));
    if (doc.currentGroup >= position)
        ++doc.currentGroup;
    if (doc.insertionPoint >= position)
        ++doc.insertionPoint;
    doc.index = IniDocument::Index{};
}

// A write into a group that was selected but did not exist first appends that group.
void CreatePendingGroup(IniDocument& doc) {
    if (doc.pendingGroup.isEmpty())
        return;
    const int position = int(doc.lines.size());
    InsertLine(doc, position, {IniLineKind::Group, doc.pendingGroup, {}});
    doc.currentGroup = position;
    doc.insertionPoint = position;
    doc.pendingGroup.clear();
}

void WriteEntry(IniDocument& doc, const QByteArray& key, const QByteArray& value) {
    if (!doc.isOpen)
        return;
    CreatePendingGroup(doc);
    QByteArray storedKey = ToStored(doc, key);
    int at = FindEntry(doc, storedKey);
    if (at >= 0) {
        // The key takes the writer's spelling.
        doc.lines[size_t(at)].text = std::move(storedKey);
        doc.lines[size_t(at)].value = ToStored(doc, value);
    } else {
        // The last line of the current group; in the top section, before the first group.
        at = NextGroupLine(doc, doc.currentGroup);
        InsertLine(doc, at, {IniLineKind::Entry, std::move(storedKey), ToStored(doc, value)});
    }
    doc.insertionPoint = at;
    doc.modified = true;
}

// Reads give their defaults while no file is open or a selected group does not exist.
int FindForReading(IniDocument& doc, const QByteArray& key) {
    if (!doc.isOpen || !doc.pendingGroup.isEmpty())
        return -1;
    return FindEntry(doc, ToStored(doc, key));
}

} // namespace

std::vector<IniLine> IniParse(const QByteArray& contents) {
    std::vector<IniLine> lines;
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

bool IniOpen(IniDocument& doc, const QString& fileName) {
    IniClose(doc);
    if (QFileInfo(fileName).isDir())
        return false;
    QFile file(fileName);
    bool writeDenied = false;
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        writeDenied = true;
    }
    QByteArray contents = file.readAll();
    // A file that could not be read whole is never rewritten from the part that was read.
    if (file.error() != QFileDevice::NoError)
        writeDenied = true;
    file.close();

    doc.isOpen = true;
    doc.path = fileName;
    doc.writeDenied = writeDenied;
    doc.utf8 = contents.startsWith("\xEF\xBB\xBF");
    if (doc.utf8)
        contents.remove(0, 3);
    doc.lines = IniParse(contents);
    return true;
}

bool IniCreate(IniDocument& doc, const QString& fileName) {
    IniClose(doc);
    if (QFileInfo(fileName).isDir())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    doc.isOpen = true;
    doc.path = fileName;
    return true;
}

bool IniSelectGroup(IniDocument& doc, const QByteArray& name) {
    if (!doc.isOpen)
        return false;
    if (name.isEmpty()) {
        doc.currentGroup = -1;
        doc.insertionPoint = -1;
        doc.pendingGroup.clear();
        return true;
    }
    QByteArray stored = ToStored(doc, name);
    EnsureGroupIndex(doc);
    const auto it = doc.index.firstGroup.constFind(Fold(stored));
    if (it == doc.index.firstGroup.constEnd()) {
        doc.pendingGroup = std::move(stored);
        return false;
    }
    doc.currentGroup = *it;
    doc.insertionPoint = *it;
    doc.pendingGroup.clear();
    return true;
}

bool IniAddComment(IniDocument& doc, const QByteArray& text) {
    if (!doc.isOpen)
        return false;
    CreatePendingGroup(doc);
    const int position = doc.insertionPoint + 1; // the very beginning when there is none
    InsertLine(doc, position, {IniLineKind::Comment, ToStored(doc, text), {}});
    doc.insertionPoint = position;
    doc.modified = true;
    return true;
}

void IniWriteText(IniDocument& doc, const QByteArray& key, const QByteArray& text) {
    WriteEntry(doc, key, text);
}

void IniWriteInteger(IniDocument& doc, const QByteArray& key, int32_t value) {
    WriteEntry(doc, key, QByteArray::number(value));
}

QByteArray IniReadText(IniDocument& doc, const QByteArray& key, const QByteArray& fallback) {
    const int at = FindForReading(doc, key);
    return at < 0 ? fallback : FromStored(doc, TrimBlanks(doc.lines[size_t(at)].value));
}

int32_t IniReadInteger(IniDocument& doc, const QByteArray& key, int32_t fallback) {
    const int at = FindForReading(doc, key);
    return at < 0 ? fallback : IniParseInteger(doc.lines[size_t(at)].value);
}

QByteArray IniSerialize(const IniDocument& doc) {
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

bool IniClose(IniDocument& doc) {
    bool written = true;
    // A file opened for reading only is never replaced, even where its folder would allow it.
    if (doc.isOpen && doc.modified && !doc.writeDenied)
        written = ReplaceFileAtomically(doc.path, IniSerialize(doc));
    doc = IniDocument{};
    return written;
}
