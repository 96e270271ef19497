#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// The project database, data.ini: the new-game settings (group "Project") and the game's
// attacks (group "Attacks"). Its failures are never shown: the functions report them.

enum class PlayerDirection : int32_t { Down = 0, Left = 1, Up = 2, Right = 3 };

// The new-game settings: empty text and zeros until the database is read.
struct ProjectSettings {
    QByteArray new_game_map; // 8-bit path relative to the project folder, e.g. "map\town.map"
    int32_t new_game_x = 0;
    int32_t new_game_y = 0;
    int32_t new_game_offset_x = 0;
    int32_t new_game_offset_y = 0;
    int32_t new_game_direction = 0; // a PlayerDirection
};

struct AttackRecord {
    int32_t id = 0;
    QByteArray name;
    int32_t type = 0;
    int32_t state_alteration = 0;
    int32_t pp = 0;
    int32_t power = 0;
    int32_t accuracy = 0;
};

// The attacks by key, an entry index in decimal ("0", "1", ...). Keys compare exactly. The
// records "0" to "N - 1" that a count of attacks asks for are held without storing them
// while they are zeros with an empty name: only records with something in them take memory.
class AttackTable {
  public:
    AttackTable() { records_.reserve(kSlots); }
    // The record under `key`, added with zeros and an empty name when absent.
    AttackRecord& record(const QByteArray& key);
    // The record under `key`, or null; never adds one.
    const AttackRecord* find(const QByteArray& key) const;
    qsizetype size() const { return records_.size() + emptyCount_ - storedAmongEmpty_; }
    qsizetype capacity() const { return records_.capacity(); }
    // Room for `records` in all; the table never shrinks by it.
    void reserve(qsizetype records) {
        if (records > records_.capacity())
            records_.reserve(records);
    }
    // The records "0" to "count - 1" become zeros with an empty name; absent ones are added.
    void resetRecords(int32_t count);
    // Empty again, with room for its first 512 records as when it was made.
    void clear() {
        records_.clear();
        records_.reserve(kSlots);
        emptyCount_ = 0;
        storedAmongEmpty_ = 0;
    }
    // The index a key names: decimal digits without sign or leading zeros, below 2^31; -1
    // for any other key.
    static int32_t IndexOf(QByteArrayView key);

  private:
    static constexpr qsizetype kSlots = 512;
    bool amongEmpty(const QByteArray& key) const {
        const int32_t index = IndexOf(key);
        return index >= 0 && index < emptyCount_;
    }
    QHash<QByteArray, AttackRecord> records_;
    int32_t emptyCount_ = 0;         // "0" to "emptyCount_ - 1" are present
    qsizetype storedAmongEmpty_ = 0; // records_ entries whose key is one of those
};

// The most attack records LoadProjectDatabase stores: keys "0" to "65535". The game's z80
// addresses 64 KiB, so it cannot hold more attacks than this; a larger "Attacks number" can
// only be a slip of the hand, and storing up to two billion empty records for it would take
// minutes and gigabytes at every start-up.
inline constexpr int32_t kMaxAttackRecords = 65536;

// The group "Project" and its keys.
inline constexpr char kProjectGroup[] = "Project";
inline constexpr char kNewGameMapKey[] = "New game map";
inline constexpr char kNewGameXKey[] = "New game X";
inline constexpr char kNewGameYKey[] = "New game Y";
inline constexpr char kNewGameOffsetXKey[] = "New game offset X";
inline constexpr char kNewGameOffsetYKey[] = "New game offset Y";
inline constexpr char kNewGameDirectionKey[] = "New game direction";

// Why a start map of this file name can't be stored as "New game map" in data.ini, or an empty
// text when it can: a line break would end the entry (its rest becoming lines of their own), and
// a character outside Latin-1 has no byte in the 8-bit file.
QString StartMapNameProblem(const QString& fileName);

// data.ini in `folder` (the working directory when empty).
QString DatabasePath(const QString& folder = QString());

// Reads data.ini into `settings` and `attacks`, first creating it with its eleven default
// lines when it is missing (one that exists but cannot be read is left as it is). A count N in
// "Attacks number" stores the records "0" to "N" (at most kMaxAttackRecords of them); a negative
// count stores none. Returns false when data.ini could neither be read nor created (then nothing
// was changed) or its default lines could not be written, with the system's reason in `error` when
// given.
bool LoadProjectDatabase(ProjectSettings& settings, AttackTable& attacks,
                         const QString& folder = QString(), QString* error = nullptr);

// Writes the settings into the group "Project" of an existing data.ini. Nothing is written
// when the file cannot be opened, may only be read or has no group "Project". Returns whether
// the file now holds the settings, with the reason in `error` when it does not.
bool WriteProjectSettings(const ProjectSettings& settings, const QString& folder = QString(),
                          QString* error = nullptr);

// The keys of attack record i in the group "Attacks": i in decimal followed by each of these.
inline constexpr const char* kAttackKeySuffixes[] = {
    ".id", ".name", ".type", ".state_alteration", ".pp", ".power", ".accuracy"};

// An attack record that "Attacks number" announces and data.ini lacks keys of.
struct IncompleteAttack {
    int32_t index = 0;
    QList<QByteArray> missingKeys; // such as "2.power"; all seven when the record is absent
};

// data.ini as a game's build relies on it.
struct ProjectDatabaseReport {
    ProjectSettings settings;
    int32_t attacksNumber = 0;    // "Attacks number"; 0 when absent
    QByteArray attacksNumberLine; // that entry's line as the file has it; empty when absent
    std::vector<IncompleteAttack> incompleteAttacks; // in the order of their index
};

// Reads data.ini without ever creating or changing it. "Attacks number = N" announces the
// attacks 0 to N - 1, of which at most kMaxAttackRecords are looked at (the editor also
// loads a record N, empty when it is absent, as a new data.ini has it: that one is not
// asked for). Returns false when the file can't be read, a missing one included, with the
// system's reason in `error` when given.
bool InspectProjectDatabase(ProjectDatabaseReport& report, const QString& folder = QString(),
                            QString* error = nullptr);
