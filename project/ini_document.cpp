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

// Texts cross this layer as Latin-1; a UTF-8 file holds them as UTF-8. Bytes that are not
// valid UTF-8, and characters beyond Latin-1, come back as "?".
QByteArray ToStored(const IniDocument& doc, const QByteArray& latin1) {
    return doc.utf8 ? QString::fromLatin1(latin1).toUtf8() : latin1;
}

QByteArray FromStored(const IniDocument& doc, const QByteArray& stored) {
    return doc.utf8 ? QString::fromUtf8(stored).toLatin1() : stored;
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

bool IniClose(IniDocument& doc, QString* error) {
    bool written = true;
    // A file opened for reading only is never replaced, even where its folder would allow it.
    if (doc.isOpen && doc.modified && !doc.writeDenied)
        written = WriteProjectFile(doc.path, IniSerialize(doc), error);
    doc = IniDocument{};
    return written;
}
