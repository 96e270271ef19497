#include "project/ini_document.h"

#include "io/error.h"
#include "io/file_name.h"
#include "io/regular_file.h"
#include "project/project_file.h"
#include "project/project_texts.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Group names and keys match without regard to ASCII letter case.
char FoldChar(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A copy that owns its bytes, for texts that leave the document.
QByteArray Owned(QByteArrayView bytes) {
    return QByteArray(bytes.data(), bytes.size());
}

QByteArrayView TrimBlanks(QByteArrayView s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// A view of bytes that stay where they are: read lines refer into the document's contents.
QByteArray View(const char* data, qsizetype size) {
    return QByteArray::fromRawData(data, size);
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
        lines.push_back({IniLineKind::Comment, View(s + t, length - t), {}});
        return;
    }
    if (s[b] == '[') {
        const char* name = s + b + 1;
        const qsizetype rest = length - b - 1;
        const auto* close = static_cast<const char*>(std::memchr(name, ']', size_t(rest)));
        lines.push_back({IniLineKind::Group, View(name, close ? close - name : rest), {}});
        return;
    }
    const auto* eq = static_cast<const char*>(std::memchr(s + b, '=', size_t(length - b)));
    qsizetype keyEnd = eq ? eq - s : length;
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

void EnsureGroupIndex(IniDocument& doc) {
    IniDocument::Index& index = doc.index;
    if (index.valid)
        return;
    index = IniDocument::Index{};
    index.valid = true;
    for (int i = 0; i < int(doc.lines.size()); ++i)
        if (doc.lines[size_t(i)].kind == IniLineKind::Group)
            index.groupLines.push_back(i);
    index.firstGroup.build(doc.lines, 0, int(doc.lines.size()), IniLineKind::Group);
}

// The first group line after line `after`, or the end of the file.
int NextGroupLine(IniDocument& doc, int after) {
    EnsureGroupIndex(doc);
    const std::vector<int>& groups = doc.index.groupLines;
    const auto it = std::upper_bound(groups.begin(), groups.end(), after);
    return it == groups.end() ? int(doc.lines.size()) : *it;
}

// The index of the current group's entries.
IniKeyIndex& EntryIndex(IniDocument& doc) {
    EnsureGroupIndex(doc);
    IniDocument::Index& index = doc.index;
    if (index.entriesOf != doc.currentGroup) {
        const int end = NextGroupLine(doc, doc.currentGroup);
        index.entries.build(doc.lines, doc.currentGroup + 1, end, IniLineKind::Entry);
        index.entriesOf = doc.currentGroup;
    }
    return index.entries;
}

// The first entry of the current group with this key (in stored form), or -1.
int FindEntry(IniDocument& doc, const QByteArray& storedKey) {
    return EntryIndex(doc).find(doc.lines, storedKey);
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
        // The key takes the writer's spelling; the index referred to the old bytes.
        doc.lines[size_t(at)].text = std::move(storedKey);
        doc.lines[size_t(at)].value = ToStored(doc, value);
        doc.index.entriesOf = -2;
        doc.index.entries.clear();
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

namespace {

uint32_t FoldedHash(QByteArrayView key) {
    // FNV-1a over the folded bytes, its halves mixed for the low bits that pick a slot.
    uint64_t h = 14695981039346656037ull;
    for (char c : key) {
        h ^= static_cast<unsigned char>(FoldChar(c));
        h *= 1099511628211ull;
    }
    return uint32_t(h ^ (h >> 29) ^ (h >> 47));
}

bool FoldedEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

} // namespace

void IniKeyIndex::build(const std::vector<IniLine>& lines, int begin, int end, IniLineKind kind) {
    size_t count = 0;
    for (int i = begin; i < end; ++i)
        count += lines[size_t(i)].kind == kind;
    // At most three quarters full: short probes, and half the memory of a half-full table,
    // which counts once the lines of a large file no longer fit in the caches.
    size_t capacity = 8;
    while (capacity < count + count / 3 + 1)
        capacity *= 2;
    slots_.assign(capacity, Slot{0, -1});
    first_.assign(size_t(std::max(0, end - begin)), 0);
    begin_ = begin;
    end_ = end;
    kind_ = kind;
    hint_ = -1;
    const size_t mask = capacity - 1;
    for (int i = begin; i < end; ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind != kind)
            continue;
        const uint32_t hash = FoldedHash(line.text);
        size_t at = hash & mask;
        bool duplicate = false;
        for (; slots_[at].line >= 0; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.hash == hash && FoldedEqual(lines[size_t(slot.line)].text, line.text)) {
                duplicate = true; // the first of equal keys wins
                break;
            }
        }
        if (!duplicate) {
            slots_[at] = Slot{hash, int32_t(i)};
            first_[size_t(i - begin_)] = 1;
        }
    }
}

int IniKeyIndex::find(const std::vector<IniLine>& lines, QByteArrayView key) {
    if (slots_.empty())
        return -1;
    // The lines just after the last find, when they are the first of their text.
    const int from = std::max(hint_ + 1, begin_);
    for (int i = from; i < std::min(from + 2, end_); ++i) {
        const IniLine& line = lines[size_t(i)];
        if (line.kind == kind_ && first_[size_t(i - begin_)] && FoldedEqual(line.text, key)) {
            hint_ = i;
            return i;
        }
    }
    const size_t mask = slots_.size() - 1;
    const uint32_t hash = FoldedHash(key);
    for (size_t at = hash & mask; slots_[at].line >= 0; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == hash && FoldedEqual(lines[size_t(slot.line)].text, key)) {
            hint_ = std::max(hint_, int(slot.line));
            return slot.line;
        }
    }
    return -1;
}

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

bool IniOpen(IniDocument& doc, const QString& fileName, QString* error) {
    IniClose(doc);
    // Only a regular file: a FIFO would never end (this process its own writer, were it
    // opened for writing too), a device such as /dev/zero would be read until memory runs
    // out, and a folder holds no lines.
    QFile file(fileName);
    if (!OpenRegularFile(file, error))
        return false;
    // Read for reading only; whether the file could be opened for writing decides whether it
    // may be rewritten.
    bool writeDenied =
        ::faccessat(AT_FDCWD, EncodeFileName(fileName).constData(), W_OK, AT_EACCESS) != 0;
    // As much as the file holds, and one byte more than the bound at most: a file that grows
    // meanwhile is read on up to that byte.
    const qint64 expected = std::min<qint64>(file.size(), kIniMaxBytes) + 1;
    QByteArray contents = file.read(expected);
    if (contents.size() == expected && expected <= kIniMaxBytes)
        contents += file.read(kIniMaxBytes + 1 - expected);
    // A file that could not be read whole is never rewritten from the part that was read.
    if (file.error() != QFileDevice::NoError)
        writeDenied = true;
    file.close();
    if (contents.size() > kIniMaxBytes)
        return Fail(error, kDatabaseTooLargeReason.arg(kIniMaxBytes / (1024 * 1024)));

    doc.isOpen = true;
    doc.path = fileName;
    doc.writeDenied = writeDenied;
    doc.utf8 = contents.startsWith("\xEF\xBB\xBF");
    if (doc.utf8)
        contents.remove(0, 3);
    doc.contents = std::move(contents);
    doc.lines = IniParse(doc.contents);
    return true;
}

bool IniCreate(IniDocument& doc, const QString& fileName, QString* error) {
    IniClose(doc);
    if (QFileInfo(fileName).isDir())
        return Fail(error, kIsAFolderReason);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Fail(error, file.errorString());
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
    const int group = doc.index.firstGroup.find(doc.lines, stored);
    if (group < 0) {
        doc.pendingGroup = std::move(stored);
        return false;
    }
    doc.currentGroup = group;
    doc.insertionPoint = group;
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

QByteArray IniEntryText(const IniDocument& doc, int line) {
    return FromStored(doc, Owned(TrimBlanks(doc.lines[size_t(line)].value)));
}

int32_t IniEntryInteger(const IniDocument& doc, int line) {
    return IniParseInteger(doc.lines[size_t(line)].value);
}

QByteArray IniReadText(IniDocument& doc, const QByteArray& key, const QByteArray& fallback) {
    const int at = FindForReading(doc, key);
    return at < 0 ? fallback : IniEntryText(doc, at);
}

int32_t IniReadInteger(IniDocument& doc, const QByteArray& key, int32_t fallback) {
    const int at = FindForReading(doc, key);
    return at < 0 ? fallback : IniEntryInteger(doc, at);
}

QByteArray IniReadLineText(IniDocument& doc, const QByteArray& key) {
    const int at = FindForReading(doc, key);
    if (at < 0)
        return QByteArray();
    const IniLine& line = doc.lines[size_t(at)];
    const char* begin = doc.contents.constBegin();
    const char* end = doc.contents.constEnd();
    const char* first = line.text.constData();
    if (line.text.isEmpty() || first < begin || first >= end)
        return FromStored(doc, line.text + " = " + line.value);
    // Read lines refer into the contents: the line runs from the break before its key to the
    // break after it.
    while (first > begin && first[-1] != '\r' && first[-1] != '\n')
        --first;
    if (first == begin && doc.utf8 && doc.contents.startsWith("\xEF\xBB\xBF"))
        first += 3;
    const char* last = line.text.constData();
    while (last < end && *last != '\r' && *last != '\n')
        ++last;
    return FromStored(doc, QByteArray(first, last - first));
}

void IniForEachEntry(IniDocument& doc,
                     const std::function<void(QByteArrayView key, int line)>& visit) {
    if (!doc.isOpen || !doc.pendingGroup.isEmpty())
        return;
    // The group's index knows which entry of each key the reads find.
    const IniKeyIndex& entries = EntryIndex(doc);
    const int end = NextGroupLine(doc, doc.currentGroup);
    for (int i = doc.currentGroup + 1; i < end; ++i) {
        const IniLine& line = doc.lines[size_t(i)];
        if (line.kind == IniLineKind::Entry && entries.isFirst(i))
            visit(line.text, i);
    }
}

bool IniHasKey(IniDocument& doc, const QByteArray& key) {
    return FindForReading(doc, key) >= 0;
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

bool IniClose(IniDocument& doc, QString* error) {
    bool written = true;
    // A file opened for reading only is never replaced, even where its folder would allow it.
    if (doc.isOpen && doc.modified && !doc.writeDenied)
        written = WriteProjectFile(doc.path, IniSerialize(doc), error);
    doc = IniDocument{};
    return written;
}

bool IniNamesMatch(QByteArrayView a, QByteArrayView b) {
    return FoldedEqual(a, b);
}
