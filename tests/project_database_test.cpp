/*
 * Loads and writes a real data.ini in a temporary folder and compares both the values in memory
 * and the bytes on disk. LoadProjectDatabase creates the file when it is missing and otherwise
 * only reads it, filling the settings from one group and the attack table from another.
 * WriteProjectSettings goes the other way and needs a file that already has the project group. The
 * failure cases check that neither the values nor the user's file change, and some of them also
 * check the reason given.
 */
#include "project/project_database.h"
#include "project/settings_include.h"
#include "tests/test_support.h"

#include <QFile>

namespace {

// The exact bytes of a new database, CRLF after each line. The map's line ends in a blank because
// " = " is written even before an empty value.
const QByteArray kDefaultDatabase = "[Project]\r\n"
                                    "; Project settings\r\n"
                                    "New game map = \r\n"
                                    "New game X = 0\r\n"
                                    "New game Y = 0\r\n"
                                    "New game offset X = 0\r\n"
                                    "New game offset Y = 0\r\n"
                                    "New game direction = 0\r\n"
                                    "[Attacks]\r\n"
                                    "Attacks number = 0\r\n"
                                    "; Attacks list\r\n";

// Neither member is reset between two loads of one test, so a test that loads again and counts
// records clears the table itself.
class Database : public InTempDir {
  protected:
    bool Load() { return LoadProjectDatabase(settings, attacks); }
    void ExpectStartValues() {
        EXPECT_EQ(settings.new_game_map, "");
        EXPECT_EQ(settings.new_game_x, 0);
        EXPECT_EQ(settings.new_game_y, 0);
        EXPECT_EQ(settings.new_game_offset_x, 0);
        EXPECT_EQ(settings.new_game_offset_y, 0);
        EXPECT_EQ(settings.new_game_direction, 0);
    }
    ProjectSettings settings;
    AttackTable attacks;
};

} // namespace

TEST_F(Database, AMissingDatabaseIsCreatedWithItsElevenLines) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(ReadAll("data.ini"), kDefaultDatabase);
    ExpectStartValues();
    // The count in the new file is 0, and a count of N loads the records 0 to N, so one record
    // exists, with zeros and an empty name.
    ASSERT_EQ(attacks.size(), 1);
    const AttackRecord* zero = attacks.find("0");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->name, "");
    EXPECT_EQ(zero->id, 0);
    EXPECT_EQ(zero->accuracy, 0);
    // The folder is listed to show that creating the database leaves no temporary file behind.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"data.ini"});
}

TEST_F(Database, AnExistingDatabaseIsReadAndLeftByteForByte) {
    // Mixes line ends, blank lines, letter case and blanks around "=" on purpose: a load must cope
    // with them all and must not tidy the file, so the bytes are compared again afterwards.
    const QByteArray bytes = "\r\n; mine\n[project]\r\n\r\n  new game MAP=  map\\town.map \t\r\n"
                             "New game X=3\r\nnew game y = 2 cells\r\nNew game offset X\t=\t-4\r\n"
                             "New game offset Y = 5\r\nNew game direction = 2\r\n\r\n"
                             "[attacks]\nAttacks number = 1\n0.id = 7\n0.NAME =  Ember Bite \n"
                             "0.type = 3\n0.state_alteration = 1\n0.pp = 25\n0.power = 40\n"
                             "0.accuracy = 95\n1.name = Gust\n";
    WriteAll("data.ini", bytes);
    ASSERT_TRUE(Load());
    EXPECT_EQ(ReadAll("data.ini"), bytes);
    EXPECT_EQ(settings.new_game_map, "map\\town.map");
    EXPECT_EQ(settings.new_game_x, 3);
    // The line holds "2 cells": the number ends at the first character that is not a digit.
    EXPECT_EQ(settings.new_game_y, 2);
    EXPECT_EQ(settings.new_game_offset_x, -4);
    EXPECT_EQ(settings.new_game_offset_y, 5);
    EXPECT_EQ(settings.new_game_direction, 2);
    // The count is 1, which loads records 0 and 1. Record 1 has only a name in the file, so its
    // power below is 0.
    ASSERT_EQ(attacks.size(), 2);
    const AttackRecord* ember = attacks.find("0");
    ASSERT_NE(ember, nullptr);
    EXPECT_EQ(ember->id, 7);
    EXPECT_EQ(ember->name, "Ember Bite");
    EXPECT_EQ(ember->type, 3);
    EXPECT_EQ(ember->state_alteration, 1);
    EXPECT_EQ(ember->pp, 25);
    EXPECT_EQ(ember->power, 40);
    EXPECT_EQ(ember->accuracy, 95);
    ASSERT_NE(attacks.find("1"), nullptr);
    EXPECT_EQ(attacks.find("1")->name, "Gust");
    EXPECT_EQ(attacks.find("1")->power, 0);
}

TEST_F(Database, AnEmptyFileOrOneWithoutTheGroupsChangesNothing) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("[Other]\r\nNew game X = 5\r\n")}) {
        WriteAll("data.ini", bytes);
        // 9 is neither the start value 0 nor the 5 of the foreign group, so it tells "kept" apart
        // from "reset" and from "read out of the wrong group".
        settings.new_game_x = 9;
        ASSERT_TRUE(Load());
        EXPECT_EQ(settings.new_game_x, 9) << "the settings keep their values";
        EXPECT_EQ(attacks.size(), 0);
        // An empty file counts as an existing database: it is not filled with the default lines.
        EXPECT_EQ(ReadAll("data.ini"), bytes);
    }
}

TEST_F(Database, TheCountLoadsOneRecordMoreThanItSays) {
    struct Case {
        QByteArray attacks;
        QStringList keys;
    };
    // The keys follow from the count alone, not from the entries. A count of 2 gives 0, 1 and 2;
    // -1 gives none, as -1 + 1 is 0; 3 gives four records though 0 and 2 have no entries. A
    // missing count and the text "x" both read as 0 and give record 0.
    const Case cases[] = {
        {"Attacks number = 2\r\n0.name = A\r\n0.power = 1\r\n1.name = B\r\n1.power = 2\r\n",
         {"0", "1", "2"}},
        {"Attacks number = -1\r\n0.name = A\r\n", {}},
        {"Attacks number = 3\r\n1.name = B\r\n3.power = 4\r\n", {"0", "1", "2", "3"}},
        {"0.name = A\r\n", {"0"}},
        {"Attacks number = x\r\n", {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attacks.toStdString());
        WriteAll("data.ini", "[Attacks]\r\n" + c.attacks);
        // Cleared so that the records counted below come from this load and not from the case
        // before.
        attacks.clear();
        ASSERT_TRUE(Load());
        QStringList keys;
        // Probes only the keys 0 to 9; the comparison of sizes after it catches records under any
        // other key.
        for (int i = 0; i < 10; ++i)
            if (attacks.find(QByteArray::number(i)))
                keys << QString::number(i);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(attacks.size(), c.keys.size());
    }
    // The last case of the first kind: records beyond the entries are zeros and empty.
    WriteAll("data.ini", "[Attacks]\r\n" + cases[0].attacks);
    attacks.clear();
    ASSERT_TRUE(Load());
    EXPECT_EQ(attacks.find("1")->name, "B");
    EXPECT_EQ(attacks.find("1")->power, 2);
    EXPECT_EQ(attacks.find("2")->name, "");
    EXPECT_EQ(attacks.find("2")->power, 0);
}

TEST_F(Database, AHugeCountStoresAtMostTheBound) {
    // This count is the largest 32-bit signed number, so count + 1 does not fit that type. The
    // load must still succeed and stop at the bound.
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = 2147483647\r\n65535.name = Last\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(attacks.size(), kMaxAttackRecords);
    ASSERT_NE(attacks.find("65535"), nullptr);
    EXPECT_EQ(attacks.find("65535")->name, "Last");
    // Keys start at 0, so the bound itself is the first key that must not exist.
    EXPECT_EQ(attacks.find(QByteArray::number(kMaxAttackRecords)), nullptr);

    // Just below the bound the N + 1 rule holds whole.
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = 65535\r\n");
    attacks.clear();
    ASSERT_TRUE(Load());
    EXPECT_EQ(attacks.size(), 65536);
}

TEST_F(Database, WhenNoDatabaseCanBeMadeNothingChanges) {
    // A folder of that name can be neither read as a database nor replaced by a new file, so the
    // load has to fail.
    ASSERT_TRUE(QDir().mkdir("data.ini"));
    settings.new_game_map = "keep";
    EXPECT_FALSE(Load());
    EXPECT_EQ(settings.new_game_map, "keep");
    EXPECT_EQ(attacks.size(), 0);
}

TEST_F(Database, AnExistingDatabaseThatCannotBeReadIsNeverEmptied) {
    const QByteArray bytes = "[Project]\r\nNew game X = 5\r\n";
    WriteAll("data.ini", bytes);
    // Writable but not readable, in a folder the unprivileged user may enter.
    ASSERT_TRUE(QFile::setPermissions(
        "data.ini", QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    // The folder lets other users create and rename files, so a loader that took the unreadable
    // database for a missing one could put a new file in its place.
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Root passes permission checks, so the load runs without privileges. The number tells what
    // went wrong: 1 the load succeeded, 2 no reason was given, 3 values changed; 0 is the expected
    // end.
    const int result = WithoutPrivileges([] {
        ProjectSettings settings;
        AttackTable attacks;
        QString error;
        if (LoadProjectDatabase(settings, attacks, QString(), &error))
            return 1;
        if (error.isEmpty())
            return 2;
        return settings.new_game_x == 0 && attacks.size() == 0 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // The owner needs the read permission back before the bytes can be compared.
    ASSERT_TRUE(
        QFile::setPermissions("data.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadAll("data.ini"), bytes) << "the user's database is kept";
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"data.ini"});
}

TEST_F(Database, SettingsAreWrittenIntoTheProjectGroupOnly) {
    // The project group stands in the middle and in lower case, with one known key, one foreign
    // key and a group after it, so that replacing, keeping and inserting all show in one result.
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = 0\r\n\r\n[project]\r\nnew game x=1\r\n"
                         "Extra = kept\r\n[Tail]\r\n");
    settings.new_game_map = "map\\town.map";
    settings.new_game_x = 11;
    settings.new_game_y = 7;
    settings.new_game_offset_x = 20;
    settings.new_game_offset_y = 24;
    settings.new_game_direction = 3;
    ASSERT_TRUE(WriteProjectSettings(settings));
    // "new game x" is replaced where it stands and takes the written spelling. The five missing
    // keys follow "Extra", the group's last line, and so stay ahead of [Tail]. The blank line is
    // gone because a rewrite drops blank lines.
    EXPECT_EQ(ReadAll("data.ini"),
              "[Attacks]\r\nAttacks number = 0\r\n[project]\r\n"
              "New game X = 11\r\nExtra = kept\r\nNew game map = map\\town.map\r\n"
              "New game Y = 7\r\nNew game offset X = 20\r\n"
              "New game offset Y = 24\r\nNew game direction = 3\r\n[Tail]\r\n");

    // Without the group, or without the file, nothing is written, and the reason says why.
    const QByteArray noGroup = "[Attacks]\r\n";
    WriteAll("data.ini", noGroup);
    QString reason;
    EXPECT_FALSE(WriteProjectSettings(settings, QString(), &reason));
    EXPECT_EQ(reason, "Has no group \"Project\"");
    EXPECT_EQ(ReadAll("data.ini"), noGroup);
    QFile::remove("data.ini");
    EXPECT_FALSE(WriteProjectSettings(settings, QString(), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    // Unlike a load, writing settings does not create a missing database.
    EXPECT_FALSE(QFile::exists("data.ini"));
}

TEST_F(Database, TheDatabaseCanLiveInAnotherFolder) {
    ASSERT_TRUE(QDir().mkdir("game"));
    // The third argument names the folder; the relative data.ini of the working folder must stay
    // untouched.
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks, "game"));
    EXPECT_EQ(ReadAll("game/data.ini"), kDefaultDatabase);
    EXPECT_FALSE(QFile::exists("data.ini"));
}

// What brindle-cli settings does: the database read (or created), then the include written.
TEST_F(Database, ReadingTheDatabaseAndWritingTheIncludeInAnEmptyFolderCreatesBothFiles) {
    QString reason;
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks, dir.path(), &reason))
        << reason.toStdString();
    ASSERT_TRUE(WriteSettingsInclude(settings, dir.path(), &reason)) << reason.toStdString();
    EXPECT_EQ(ReadAll("data.ini"), kDefaultDatabase);
    // Lines are separated by CRLF with none after the last. The direction 0 is written as a name
    // and not as a number, and the map has no line here.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t0\r\n#define new_game_y\t0\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t0\r\n"
                                       "#define new_game_direction\tplayer_down");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"data.ini", "settings.inc"}));

    // Each failure with its reason.
    ASSERT_TRUE(QDir().mkdir("blocked"));
    ASSERT_TRUE(QDir().mkdir("blocked/data.ini"));
    EXPECT_FALSE(LoadProjectDatabase(settings, attacks, path("blocked"), &reason));
    EXPECT_EQ(reason, "Is a folder");
    ASSERT_TRUE(QFile::remove("settings.inc"));
    // A folder in the file's place makes the write fail, as it did for the database above.
    ASSERT_TRUE(QDir().mkdir("settings.inc"));
    EXPECT_FALSE(WriteSettingsInclude(settings, dir.path(), &reason));
    EXPECT_EQ(reason, "Is a folder");
}
