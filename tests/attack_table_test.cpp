// The attack table and the start-up read of the attacks: a count's records that no entry
// names are held without being stored, and the table reads as if every one of them had been
// looked up key by key.
#include "project/ini_document.h"
#include "project/project_database.h"
#include "tests/test_support.h"

namespace {

// The attacks as the rule reads them, one record at a time: for i from 0 while i is not
// greater than the count (and below the bound), the seven keys of i looked up in the group.
std::map<QByteArray, AttackRecord> ReadKeyByKey(const QString& path) {
    std::map<QByteArray, AttackRecord> records;
    IniDocument ini;
    if (!IniOpen(ini, path) || !IniSelectGroup(ini, "Attacks"))
        return records;
    for (int32_t i = 0; i < kMaxAttackRecords && i <= IniReadInteger(ini, "Attacks number", 0);
         ++i) {
        const QByteArray k = QByteArray::number(i);
        AttackRecord& r = records[k];
        r.id = IniReadInteger(ini, k + ".id", 0);
        r.name = IniReadText(ini, k + ".name", QByteArray());
        r.type = IniReadInteger(ini, k + ".type", 0);
        r.state_alteration = IniReadInteger(ini, k + ".state_alteration", 0);
        r.pp = IniReadInteger(ini, k + ".pp", 0);
        r.power = IniReadInteger(ini, k + ".power", 0);
        r.accuracy = IniReadInteger(ini, k + ".accuracy", 0);
    }
    IniClose(ini);
    return records;
}

bool Same(const AttackRecord& a, const AttackRecord& b) {
    return a.id == b.id && a.name == b.name && a.type == b.type &&
           a.state_alteration == b.state_alteration && a.pp == b.pp && a.power == b.power &&
           a.accuracy == b.accuracy;
}

class AttackRead : public InTempDir {};

} // namespace

// Every kind of group against the key-by-key read: the same records, the same fields, and no
// record the rule does not make.
TEST_F(AttackRead, TheTableHoldsWhatAKeyByKeyReadFinds) {
    const QByteArray cases[] = {
        "[Attacks]\r\nAttacks number = 2\r\n0.name = A\r\n0.power = 1\r\n1.name = B\r\n",
        // Keys in any letter case; of equal keys the first; records out of order.
        "[attacks]\r\nattacks NUMBER = 3\r\n2.NAME = Two\r\n0.Id = 5\r\n0.id = 6\r\n"
        "1.PoWeR = -4\r\n2.name = later\r\n0.STATE_ALTERATION = 9 x\r\n",
        // Keys that name no record: leading zeros, a sign, blanks, past the count, no dot,
        // an unknown field, an index past 32 bits.
        "[Attacks]\r\nAttacks number = 1\r\n00.id = 1\r\n+1.id = 2\r\n1 .id = 3\r\n"
        "2.id = 4\r\n1id = 5\r\n1.ids = 6\r\n1.id.x = 7\r\n99999999999.id = 8\r\n1.pp = 10\r\n",
        // A negative count, no count, a count that is no number.
        "[Attacks]\r\nAttacks number = -1\r\n0.name = A\r\n",
        "[Attacks]\r\n0.name = A\r\n1.name = B\r\n",
        "[Attacks]\r\nAttacks number = many\r\n0.accuracy = 95\r\n",
        // Names with blanks around them, an empty value, a line without "=".
        "[Attacks]\r\nAttacks number = 2\r\n0.name =   Ember Bite \t\r\n1.name =\r\n2.name\r\n",
        // Entries after the next group belong to it.
        "[Attacks]\r\nAttacks number = 1\r\n0.pp = 1\r\n[Other]\r\n1.pp = 2\r\n",
        // The bound: records up to 65535, whatever the count says.
        "[Attacks]\r\nAttacks number = 2147483647\r\n65535.name = Last\r\n65536.name = Past\r\n"
        "7.type = 7\r\n",
        "[Attacks]\r\nAttacks number = 65535\r\n",
        // UTF-8: names come back as Latin-1.
        "\xEF\xBB\xBF[Attacks]\r\nAttacks number = 0\r\n0.name = \xC3\x89t\xC3\xA9\r\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        WriteAll("data.ini", bytes);
        const std::map<QByteArray, AttackRecord> expected = ReadKeyByKey("data.ini");
        ProjectSettings settings;
        AttackTable attacks;
        ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
        EXPECT_EQ(attacks.size(), qsizetype(expected.size()));
        for (const auto& [key, record] : expected) {
            const AttackRecord* found = attacks.find(key);
            ASSERT_NE(found, nullptr) << key.toStdString();
            EXPECT_TRUE(Same(*found, record)) << key.toStdString();
        }
        for (const QByteArray& key :
             {QByteArray::number(qsizetype(expected.size())), QByteArray("00"), QByteArray("+1"),
              QByteArray("65536"), QByteArray("-1"), QByteArray("")})
            EXPECT_EQ(attacks.find(key) != nullptr, expected.count(key) > 0) << key.toStdString();
        EXPECT_EQ(ReadAll("data.ini"), bytes) << "the file is only read";
    }
}

// A second read into the same table replaces the records of its count, as the key-by-key read
// writes every field of each.
TEST_F(AttackRead, ASecondReadReplacesTheRecordsOfItsCount) {
    ProjectSettings settings;
    AttackTable attacks;
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = 2\r\n0.name = A\r\n0.pp = 5\r\n"
                         "2.power = 3\r\n");
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    WriteAll("data.ini", "[Attacks]\r\nAttacks number = 1\r\n0.pp = 7\r\n");
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    EXPECT_EQ(attacks.size(), 3);
    EXPECT_EQ(attacks.find("0")->name, "") << "a field the second file lacks is zeroed";
    EXPECT_EQ(attacks.find("0")->pp, 7);
    EXPECT_EQ(attacks.find("2")->power, 3) << "records past the second count are kept";
}

TEST(AttackTableTest, RecordsOfACountAreThereWithoutBeingStored) {
    AttackTable table;
    table.resetRecords(5);
    EXPECT_EQ(table.size(), 5);
    ASSERT_NE(table.find("4"), nullptr);
    EXPECT_TRUE(Same(*table.find("4"), AttackRecord{}));
    EXPECT_EQ(table.find("5"), nullptr);
    EXPECT_EQ(table.find("04"), nullptr) << "keys compare exactly";

    // Writing into one of them stores it; the count stays.
    table.record("3").power = 40;
    EXPECT_EQ(table.size(), 5);
    EXPECT_EQ(table.find("3")->power, 40);
    // A key of its own adds a record.
    table.record("x").pp = 1;
    table.record("7").pp = 2;
    EXPECT_EQ(table.size(), 7);
    // A larger range takes in the stored "7"; a smaller one changes nothing of the range.
    table.resetRecords(8);
    EXPECT_EQ(table.size(), 9);
    EXPECT_EQ(table.find("7")->pp, 0);
    EXPECT_EQ(table.find("3")->power, 0);
    EXPECT_EQ(table.find("x")->pp, 1);
    table.resetRecords(2);
    EXPECT_EQ(table.size(), 9);

    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find("0"), nullptr);
    EXPECT_GE(table.capacity(), 512);
}

TEST(AttackTableTest, AKeyNamesAnIndexOnlyInPlainDecimal) {
    const struct {
        QByteArray key;
        int32_t index;
    } cases[] = {{"0", 0},           {"7", 7},   {"65535", 65535}, {"2147483647", INT32_MAX},
                 {"2147483648", -1}, {"00", -1}, {"01", -1},       {"-1", -1},
                 {"+1", -1},         {"", -1},   {"1 ", -1},       {"1a", -1},
                 {"99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(AttackTable::IndexOf(c.key), c.index) << c.key.toStdString();
}
