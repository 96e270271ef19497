/*
 * Exercises the INI document from opening to closing, mostly by comparing the whole file
 * afterwards. IniOpen splits the file into lines, IniSelectGroup chooses the group that later
 * reads and writes work on, and IniClose brings changes to disk. An unchanged document leaves its
 * file byte for byte as it was, while a single change rewrites all lines in one uniform form. A
 * group that does not exist is only remembered when selected, and the first write creates it. Text
 * passes through the calls as Latin-1 even when the file is UTF-8.
 */
#include "project/ini_document.h"
#include "tests/test_support.h"

#include <QFile>

namespace {

class IniFile : public InTempDir {
  protected:
    // Opens data.ini holding `bytes`.
    void Open(const QByteArray& bytes) {
        // A failed assertion in this helper returns from the helper only; the calling test goes
        // on.
        WriteAll("data.ini", bytes);
        ASSERT_TRUE(IniOpen(ini, "data.ini"));
    }
    // Closes the document and returns what data.ini then holds.
    QByteArray CloseAndRead() {
        // The close has to come before the read, because changes stay in the document until then.
        IniClose(ini);
        return ReadAll("data.ini");
    }
    IniDocument ini;
};

// A literal's bytes, NUL bytes included.
template <size_t N> QByteArray Bytes(const char (&text)[N]) {
    // N counts the literal's closing NUL, hence N - 1. The explicit length matters: built from the
    // pointer alone, the array would end at the first NUL inside the text.
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

TEST_F(IniFile, ValuesReadAsTrimmedTextAndAsSignedDecimals) {
    struct Case {
        QByteArray line;
        QByteArray text;
        int32_t number;
    };
    // A number is an optional sign and the digits right after it: "5abc" gives 5, while "- 3"
    // gives 0 because of the blank. Values out of range stop at the 32-bit limits. A key without a
    // value, even without "=", is present, so it reads as empty text and 0 and not as the
    // defaults.
    const Case cases[] = {
        {"k = 5", "5", 5},
        {"k=5", "5", 5},
        {"k \t=\t 5 \t", "5", 5},
        {"k = 5abc", "5abc", 5},
        {"k = abc", "abc", 0},
        {"k = -3", "-3", -3},
        {"k = +7", "+7", 7},
        {"k = - 3", "- 3", 0},
        {"k =", "", 0},
        {"k", "", 0},
        {"k = 99999999999", "99999999999", INT32_MAX},
        {"k = -99999999999", "-99999999999", INT32_MIN},
        {"k = -2147483648", "-2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Open("[G]\r\n" + c.line + "\r\n");
        ASSERT_TRUE(IniSelectGroup(ini, "G"));
        EXPECT_EQ(IniReadText(ini, "k", "default"), c.text);
        EXPECT_EQ(IniReadInteger(ini, "k", 42), c.number);
        EXPECT_EQ(IniReadText(ini, "absent", "default"), "default");
        EXPECT_EQ(IniReadInteger(ini, "absent", 42), 42);
        IniClose(ini);
    }
}

TEST_F(IniFile, LinesAreClassifiedTheSameUnderEveryLineEnd) {
    // The last form is a run of mixed line ends, which adds empty lines between the real ones; the
    // result must be the same.
    for (const char* eol : {"\r\n", "\n", "\r", "\n\r\n\r"}) {
        SCOPED_TRACE(QByteArray(eol).toHex().toStdString());
        const QByteArray bytes = QByteArray("\t [Group] tail") + eol + "bare word" + eol +
                                 "# hash = 1" + eol + " \t " + eol + eol + ";tight" + eol +
                                 ";  loose" + eol + "  key \t= \tv a l  " + eol + "[open";
        const std::vector<IniLine> lines = IniParse(bytes);
        // Nine pieces are joined above; the one of blanks only and the empty one yield no line,
        // which leaves 7.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0].kind, IniLineKind::Group);
        // Blanks before "[" and everything after "]" are not part of the name.
        EXPECT_EQ(lines[0].text, "Group");
        EXPECT_EQ(lines[1].kind, IniLineKind::Entry);
        EXPECT_EQ(lines[1].text, "bare word");
        EXPECT_EQ(lines[1].value, "");
        EXPECT_EQ(lines[2].kind, IniLineKind::Entry) << "only ';' starts a comment";
        EXPECT_EQ(lines[2].text, "# hash");
        EXPECT_EQ(lines[2].value, "1");
        EXPECT_EQ(lines[3].kind, IniLineKind::Comment);
        EXPECT_EQ(lines[3].text, "tight");
        EXPECT_EQ(lines[4].text, " loose") << "one blank after ';' is dropped";
        EXPECT_EQ(lines[5].text, "key");
        EXPECT_EQ(lines[5].value, "v a l  ") << "trailing blanks are kept in the line";
        EXPECT_EQ(lines[6].kind, IniLineKind::Group);
        // A missing "]" is accepted: the name then runs to the end of the line.
        EXPECT_EQ(lines[6].text, "open");

        Open(bytes);
        ASSERT_TRUE(IniSelectGroup(ini, "Group"));
        EXPECT_EQ(IniReadText(ini, "BARE WORD", "x"), "") << "a line without '=' is an entry";
        EXPECT_EQ(IniReadInteger(ini, "# hash", 0), 1);
        // The parsed line still has its trailing blanks; reading the value trims them.
        EXPECT_EQ(IniReadText(ini, "key", ""), "v a l");
        // A rewrite would have dropped the blank lines and " tail", so equal bytes show that
        // closing an unchanged document does not write.
        EXPECT_EQ(CloseAndRead(), bytes) << "nothing written: the file is left as it was";
    }
}

TEST_F(IniFile, GroupsAndKeysMatchInAnyCaseAndTheFirstMatchWins) {
    Open("[project]\r\nnew game x = 4\r\nb = 1\r\nNEW GAME X = 9\r\n[PROJECT]\r\n"
         "new game y = 7\r\n");
    ASSERT_TRUE(IniSelectGroup(ini, "Project"));
    // In file order and out of it, the first of equal keys is read.
    EXPECT_EQ(IniReadInteger(ini, "New game X", 0), 4);
    // Moves the reading past the first "new game x". The next read must go back to that 4 and not
    // go on to the 9 further down.
    EXPECT_EQ(IniReadInteger(ini, "B", 0), 1);
    EXPECT_EQ(IniReadInteger(ini, "New game X", 0), 4);
    EXPECT_EQ(IniReadInteger(ini, "New game Y", -1), -1) << "only the first group is searched";
    // A write changes the first match only and puts the caller's spelling of the key in the file;
    // the later duplicate keeps its 9.
    IniWriteInteger(ini, "New game X", 5);
    EXPECT_EQ(CloseAndRead(), "[project]\r\nNew game X = 5\r\nb = 1\r\nNEW GAME X = 9\r\n"
                              "[PROJECT]\r\nnew game y = 7\r\n");
}

TEST_F(IniFile, RewriteKeepsEveryLineInOrderInTheWrittenForms) {
    Open("; top note\r\n\r\n[Other]  trailing text\r\n;no blank\r\n  alpha=1\r\n\r\n\r\n"
         "beta\t =  two words \r\n[Project]\r\nNew game X=3\r\n\r\n[Attacks]\r\n# raw\r\n");
    ASSERT_TRUE(IniSelectGroup(ini, "Project"));
    // One changed number is enough to rewrite every line of the file, those of other groups
    // included.
    IniWriteInteger(ini, "New game X", 8);
    // What the uniform form changes: blank lines and text after "]" go, a comment gets one blank
    // after ";", an entry gets " = " even without a value. The trailing blank of "two words "
    // stays.
    EXPECT_EQ(CloseAndRead(), "; top note\r\n[Other]\r\n; no blank\r\nalpha = 1\r\n"
                              "beta = two words \r\n[Project]\r\nNew game X = 8\r\n"
                              "[Attacks]\r\n# raw = \r\n");
}

TEST_F(IniFile, NewEntriesGoAtTheEndOfTheirGroupOrBeforeTheFirstGroup) {
    Open("top = 1\r\n[A]\r\na = 1\r\n; note\r\n[B]\r\nb = 1\r\n");
    ASSERT_TRUE(IniSelectGroup(ini, "a"));
    // The new entry lands after the group's last line, here the comment "note", and not after its
    // last entry.
    IniWriteText(ini, "new", "x");
    // The comment follows the entry just written, so the order of the calls is the order in the
    // file.
    IniAddComment(ini, "after new");
    ASSERT_TRUE(IniSelectGroup(ini, "B"));
    IniWriteText(ini, "last", "y");
    // The empty name selects the section above the first group.
    ASSERT_TRUE(IniSelectGroup(ini, ""));
    IniWriteText(ini, "top2", "z");
    EXPECT_EQ(CloseAndRead(), "top = 1\r\ntop2 = z\r\n[A]\r\na = 1\r\n; note\r\nnew = x\r\n"
                              "; after new\r\n[B]\r\nb = 1\r\nlast = y\r\n");

    // A file that begins with a group, and an empty file: the top section's entry comes first.
    for (const QByteArray& start : {QByteArray("[A]\r\na = 1\r\n"), QByteArray()}) {
        // That section has no lines in either file, so the entry has to become the first line.
        Open(start);
        ASSERT_TRUE(IniSelectGroup(ini, ""));
        IniWriteText(ini, "first", "1");
        EXPECT_EQ(CloseAndRead(), "first = 1\r\n" + start);
    }

    // With no insertion point a comment goes at the very beginning.
    Open("[A]\r\na = 1\r\n");
    IniSelectGroup(ini, "");
    ASSERT_TRUE(IniAddComment(ini, "head"));
    EXPECT_EQ(CloseAndRead(), "; head\r\n[A]\r\na = 1\r\n");
}

TEST_F(IniFile, APendingGroupIsAppendedByTheFirstWrite) {
    Open("[A]\r\nk = 1\r\n[B]\r\n");
    ASSERT_TRUE(IniSelectGroup(ini, "A"));
    // False means that the group does not exist. Its name is kept for the first write, and the
    // file does not change yet.
    EXPECT_FALSE(IniSelectGroup(ini, "New"));
    EXPECT_EQ(IniReadInteger(ini, "k", -1), -1) << "reads give defaults while a group is pending";
    EXPECT_FALSE(IniSelectGroup(ini, "Later")) << "the last pending name counts";
    // A comment counts as a write: it creates [Later], and the entry then follows it. "New" was
    // replaced as the pending name and never reaches the file.
    ASSERT_TRUE(IniAddComment(ini, "made"));
    IniWriteInteger(ini, "n", -12);
    // The same name now gives true, in another case too, because the group exists since the write.
    EXPECT_TRUE(IniSelectGroup(ini, "later"));
    EXPECT_EQ(IniReadInteger(ini, "N", 0), -12);
    EXPECT_EQ(CloseAndRead(), "[A]\r\nk = 1\r\n[B]\r\n[Later]\r\n; made\r\nn = -12\r\n");

    // Selecting an existing group clears the pending name.
    Open("[A]\r\n");
    EXPECT_FALSE(IniSelectGroup(ini, "Gone"));
    ASSERT_TRUE(IniSelectGroup(ini, "A"));
    IniWriteText(ini, "k", "v");
    EXPECT_EQ(CloseAndRead(), "[A]\r\nk = v\r\n");
}

TEST_F(IniFile, Utf8FilesConvertToAndFromLatin1AndKeepTheirMark) {
    // "Grüppe", "Zörvik" and "Ω" in UTF-8 after the byte-order mark.
    Open("\xEF\xBB\xBF[Gr\xC3\xBCppe]\r\nn\xC3\xA4me = Z\xC3\xB6rvik\r\nomega = \xCE\xA9\r\n");
    EXPECT_TRUE(ini.utf8);
    // The name is passed as Latin-1, one byte for the umlaut, and must match the two bytes it has
    // in the file.
    ASSERT_TRUE(IniSelectGroup(ini, "GR\xFCPPE")) << "ASCII letters match in any case";
    EXPECT_EQ(IniReadText(ini, "n\xE4me", ""), "Z\xF6rvik");
    // Only the value read is "?"; the file keeps the original character, as the rewrite below
    // shows.
    EXPECT_EQ(IniReadText(ini, "omega", ""), "?") << "beyond Latin-1";
    IniWriteText(ini, "\xE9t\xE9", "\xE0 la");
    // The rewrite sets the byte-order mark on a line of its own, ahead of the first group. Text
    // given as Latin-1 is stored as UTF-8.
    EXPECT_EQ(CloseAndRead(), "\xEF\xBB\xBF\r\n[Gr\xC3\xBCppe]\r\nn\xC3\xA4me = Z\xC3\xB6rvik\r\n"
                              "omega = \xCE\xA9\r\n\xC3\xA9t\xC3\xA9 = \xC3\xA0 la\r\n");

    // Reopened, the written file reads back the same, and bytes that are not UTF-8 read as "?".
    ASSERT_TRUE(IniOpen(ini, "data.ini"));
    ASSERT_TRUE(IniSelectGroup(ini, "Gr\xFCppe"));
    // \xC9 is the capital of \xE9, so a match here would mean folding beyond ASCII.
    EXPECT_EQ(IniReadText(ini, "\xC9T\xC9", "none"), "none") << "only ASCII letters fold";
    EXPECT_EQ(IniReadText(ini, "\xE9t\xE9", ""), "\xE0 la");
    IniClose(ini);
    Open("\xEF\xBB\xBF[G]\r\nk = \xFF\xC3\r\n");
    ASSERT_TRUE(IniSelectGroup(ini, "G"));
    // Neither byte forms a UTF-8 character, and each gives its own "?".
    EXPECT_EQ(IniReadText(ini, "k", ""), "??");

    // Without the mark, the same bytes are 8-bit text.
    Open("[Gr\xC3\xBCppe]\r\n");
    EXPECT_FALSE(ini.utf8);
    EXPECT_FALSE(IniSelectGroup(ini, "Gr\xFCppe"));
    // The two bytes of the umlaut are now two characters, so the name has to be given with both.
    EXPECT_TRUE(IniSelectGroup(ini, "Gr\xC3\xBCppe"));
}

TEST_F(IniFile, NothingHappensWhileNoFileIsOpen) {
    // A failed open leaves the document closed. Each call below must then do nothing and return
    // false or the default, except IniClose, which succeeds.
    EXPECT_FALSE(IniOpen(ini, "missing.ini"));
    EXPECT_FALSE(QFile::exists("missing.ini")) << "opening never creates the file";
    EXPECT_FALSE(IniSelectGroup(ini, ""));
    EXPECT_FALSE(IniSelectGroup(ini, "A"));
    EXPECT_FALSE(IniAddComment(ini, "c"));
    IniWriteText(ini, "k", "v");
    EXPECT_EQ(IniReadText(ini, "k", "d"), "d");
    EXPECT_EQ(IniReadInteger(ini, "k", 3), 3);
    EXPECT_TRUE(IniClose(ini));
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());

    ASSERT_TRUE(QDir().mkdir("folder.ini"));
    EXPECT_FALSE(IniOpen(ini, "folder.ini"));
    EXPECT_FALSE(IniCreate(ini, "folder.ini"));
}

TEST_F(IniFile, CreateEmptiesTheFileAtOnce) {
    WriteAll("data.ini", "[Old]\r\nk = 1\r\n");
    ASSERT_TRUE(IniCreate(ini, "data.ini"));
    // The size is taken before the close: creating empties the file itself and does not wait for a
    // write.
    EXPECT_EQ(QFileInfo("data.ini").size(), 0);
    EXPECT_TRUE(ini.lines.empty());
    EXPECT_EQ(CloseAndRead(), "") << "nothing written: the empty file stays";
}

TEST_F(IniFile, AFileOpenedForReadingOnlyIsNeverReplaced) {
    const QByteArray old = "[A]\r\nk = 1\r\n";
    WriteAll("data.ini", old);
    ASSERT_TRUE(QFile::setPermissions("data.ini", QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
    // The folder itself would allow a temporary file and a rename.
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Root would pass the file's read-only mode, so this runs without privileges. The result names
    // the step that failed: 1 the open, 2 the denied-write flag, 3 the group, 4 reading back the
    // changed value.
    const int result = WithoutPrivileges([] {
        IniDocument doc;
        if (!IniOpen(doc, "data.ini"))
            return 1;
        if (!doc.writeDenied)
            return 2;
        if (!IniSelectGroup(doc, "A"))
            return 3;
        IniWriteText(doc, "k", "2");
        IniAddComment(doc, "lost");
        if (IniReadText(doc, "k", "") != "2")
            return 4; // the change holds until the document is closed
        // The changes end with the document: the file must hold its old bytes afterwards, with no
        // temporary file beside it.
        IniClose(doc);
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll("data.ini"), old);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"data.ini"});
}

TEST_F(IniFile, AnyBytesAreReadAndKeptByARewrite) {
    // NUL bytes are ordinary bytes; a line of megabytes and a file without a line end are one
    // line each.
    const QByteArray big(3 * 1024 * 1024, 'v');
    const QByteArray withNul =
        Bytes("[A]\r\nk\0ey = va\0lue\r\n") + "long = " + big + "\r\n" + Bytes("[B\0]\r\nend");
    Open(withNul + big);
    // The five lines are [A], the key with a NUL, "long", the group with a NUL in its name and
    // "end" with the megabytes behind it.
    ASSERT_EQ(ini.lines.size(), 5u);
    ASSERT_TRUE(IniSelectGroup(ini, "A"));
    EXPECT_EQ(IniReadText(ini, Bytes("K\0EY"), ""), Bytes("va\0lue"));
    EXPECT_EQ(IniReadText(ini, "long", "").size(), big.size());
    EXPECT_TRUE(IniSelectGroup(ini, Bytes("b\0")));
    EXPECT_EQ(ini.lines[4].text, "end" + big);
    IniWriteText(ini, "added", "1");
    // The last line had no "=" and no line end and gets both. "added" follows it because the
    // second group was selected last.
    EXPECT_EQ(CloseAndRead(), withNul + big + " = \r\nadded = 1\r\n");

    Open(QByteArray(2 * 1024 * 1024, '['));
    ASSERT_EQ(ini.lines.size(), 1u);
    // The first "[" opens the group and all others belong to its name, hence one byte less than
    // the file.
    EXPECT_EQ(ini.lines[0].text.size(), 2 * 1024 * 1024 - 1);
    Open(QByteArray(1024 * 1024, '\n'));
    // A file of line ends alone has no lines at all.
    EXPECT_TRUE(ini.lines.empty());
}
