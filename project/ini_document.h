#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The reader and writer of the project's INI-style files. The whole file is kept in memory
// as an ordered list of lines and, when anything was written, the whole file is rewritten on
// close. Every text passed in or handed back is 8-bit (Latin-1); a file that begins with the
// UTF-8 byte-order mark is held as UTF-8 and converted at this boundary.
//
// Written forms, each followed by CR LF: "[group]", "; comment", "key = value".

enum class IniLineKind { Group, Comment, Entry };

// The texts of lines read from a file refer into the document's `contents` (they own no
// bytes); lines written since own theirs.
struct IniLine {
    IniLineKind kind = IniLineKind::Entry;
    QByteArray text;  // group name, comment text or entry key, in the file's encoding
    QByteArray value; // entries only
};

// Finds the first line of a kind whose text (a group name or a key) matches without regard to
// ASCII letter case, among the lines it was built over: an open-addressing table of line
// numbers, compact so that lookups in large files stay within the caches. Keys read in file
// order are found next to the previous find without touching the table.
class IniKeyIndex {
  public:
    void build(const std::vector<IniLine>& lines, int begin, int end, IniLineKind kind);
    int find(const std::vector<IniLine>& lines, QByteArrayView key); // -1 when absent
    // Whether line `line` is one of those indexed and the first of its text.
    bool isFirst(int line) const {
        return line >= begin_ && line < end_ && first_[size_t(line - begin_)] != 0;
    }
    void clear() { *this = IniKeyIndex{}; }

  private:
    struct Slot {
        uint32_t hash;
        int32_t line; // -1 for an empty slot
    };
    std::vector<Slot> slots_;
    std::vector<uint8_t> first_; // per line from begin_: the first of its kind and text
    int begin_ = 0;
    int end_ = 0;
    IniLineKind kind_ = IniLineKind::Entry;
    int hint_ = -1; // the furthest line found so far
};

// The one open INI document. Use the Ini* functions below; the members are visible so tests
// can look at the line model.
struct IniDocument {
    bool isOpen = false;
    QString path;
    bool modified = false;
    bool writeDenied = false; // the file could only be opened for reading
    bool utf8 = false;
    QByteArray contents; // the bytes read, which the lines read refer into
    std::vector<IniLine> lines;
    int currentGroup = -1;   // index of the current group line; -1 for the top section
    int insertionPoint = -1; // index of the line written or selected last; -1 for none
    QByteArray pendingGroup; // a selected group that does not exist yet (empty for none)

    // Lookup indexes, rebuilt after a line was inserted.
    struct Index {
        bool valid = false;
        std::vector<int> groupLines; // indices of all group lines, ascending
        IniKeyIndex firstGroup;      // the first group line of each name
        int entriesOf = -2;          // the group whose entries `entries` holds
        IniKeyIndex entries;         // the first entry of each key in that group
    };
    Index index;
};

// The largest INI file read: 65,536 attack records take a few megabytes.
inline constexpr qsizetype kIniMaxBytes = 64 * 1024 * 1024;

// Reads the whole file, which must be a regular one (or a link to one) of at most
// kIniMaxBytes. When the file could not be opened for writing, nothing written is ever saved.
// Fails, with the system's reason in `error` when given, when the file cannot be opened for
// reading, is a folder, a FIFO, a device or larger than the bound.
bool IniOpen(IniDocument& doc, const QString& fileName, QString* error = nullptr);
// Creates the file, emptying an existing one, and starts with no lines. On failure `error`
// (when given) receives the system's reason.
bool IniCreate(IniDocument& doc, const QString& fileName, QString* error = nullptr);
// Makes a group current; an empty name selects the top section. An absent group becomes
// pending: reads give their defaults and the next write appends the group at the end.
bool IniSelectGroup(IniDocument& doc, const QByteArray& name);
bool IniAddComment(IniDocument& doc, const QByteArray& text);
void IniWriteText(IniDocument& doc, const QByteArray& key, const QByteArray& text);
void IniWriteInteger(IniDocument& doc, const QByteArray& key, int32_t value);
// The value with blanks and tabs trimmed, or the default when the entry is absent.
QByteArray IniReadText(IniDocument& doc, const QByteArray& key, const QByteArray& fallback);
// The value as a decimal number (blanks, a sign, digits up to the first other character; no
// digits give 0; beyond the 32-bit range the nearest end), or the default when absent.
int32_t IniReadInteger(IniDocument& doc, const QByteArray& key, int32_t fallback);
// Whether a read of the key would find an entry rather than give its default.
bool IniHasKey(IniDocument& doc, const QByteArray& key);
// The entries of the current group that reads find (of equal keys the first), in file order:
// `visit` gets each one's key in the file's encoding and its line number, for IniEntryText
// and IniEntryInteger. Nothing while no file is open or a selected group does not exist.
void IniForEachEntry(IniDocument& doc,
                     const std::function<void(QByteArrayView key, int line)>& visit);
// The line of the entry that a read of `key` finds, as the file holds it (its own spelling
// and spacing, without the line break), for quoting it; written as IniClose would write it
// when the entry was not read from the file; empty when the read finds no entry.
QByteArray IniReadLineText(IniDocument& doc, const QByteArray& key);
// What IniReadText and IniReadInteger return for the entry at `line`.
QByteArray IniEntryText(const IniDocument& doc, int line);
int32_t IniEntryInteger(const IniDocument& doc, int line);
// Writes the file back when something was written and the file may be written, then forgets
// everything. The file is replaced atomically: a failed rewrite leaves the old bytes. Returns
// false only when a rewrite was due and failed (the changes are then lost), with the system's
// reason in `error` when given.
bool IniClose(IniDocument& doc, QString* error = nullptr);

// Whether two group names or keys match: equal but for ASCII letter case.
bool IniNamesMatch(QByteArrayView a, QByteArrayView b);
// The bytes IniClose writes for the current lines.
QByteArray IniSerialize(const IniDocument& doc);
// Splits and classifies file contents (after any byte-order mark) into lines, which refer
// into `contents`: it must outlive them.
std::vector<IniLine> IniParse(const QByteArray& contents);
// The value rule of IniReadInteger, on any bytes.
int32_t IniParseInteger(const QByteArray& value);
