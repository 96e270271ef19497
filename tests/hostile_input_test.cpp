// Inputs a hostile user can put where the editor and brindle-cli read: a data.ini that is not
// a file, start map paths that leave the project, TMX maps built to make the reader slow,
// bitmaps at the edge of their format, maps too wide for a picture.
#include "project/project_database.h"
#include "project/settings_include.h"
#include "tests/cli_run.h"
#include "tests/process_support.h"
#include "tests/shell_fixture.h"
#include "tests/test_support.h"

#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HostileInputTest : public InTempDir {};

// A data.ini that is not a regular file, or is larger than any project's.
struct SpecialDatabase {
    const char* what;
    const char* reason;
    bool (*make)();
};
const SpecialDatabase kSpecialDatabases[] = {
    {"a FIFO", "Not a regular file", [] { return mkfifo("data.ini", 0644) == 0; }},
    {"a link to /dev/zero", "Not a regular file",
     [] { return symlink("/dev/zero", "data.ini") == 0; }},
    {"a folder", "Is a folder", [] { return QDir().mkdir("data.ini"); }},
    {"65 MiB of zeros", "Larger than 64 MiB, far more than a project's settings and attacks take",
     [] {
         WriteAll("data.ini", "[Project]\r\nNew game X = 3\r\n");
         return truncate("data.ini", off_t(65) << 20) == 0;
     }},
};

// The kind of file under a name, without following a link.
mode_t TypeOf(const char* name) {
    struct stat st {};
    return lstat(name, &st) == 0 ? st.st_mode & S_IFMT : 0;
}

} // namespace

// data.ini as a FIFO made the editor and brindle-cli settings wait for ever (the file was
// opened for writing too, so the process was a writer of its own FIFO); as a link to /dev/zero
// they read until memory ran out. Now such a database can't be opened: the editor starts
// silently with empty settings, Ok in Project parameters stores nothing in it, and brindle-cli
// settings fails with the reason. The file stays what it was.
TEST_F(HostileInputTest, DatabaseThatIsNotAFileCantBeOpened) {
    QDir().mkpath("tiles");
    QDir().mkpath("map");
    ASSERT_TRUE(MakeTilesetImage(8).save("tiles/tiles.bmp", "BMP"));
    for (const SpecialDatabase& c : kSpecialDatabases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const mode_t type = TypeOf("data.ini");

        ProjectSettings settings;
        AttackTable attacks;
        QString error;
        EXPECT_FALSE(LoadProjectDatabase(settings, attacks, QString(), &error));
        EXPECT_EQ(error.toStdString(), c.reason);
        EXPECT_TRUE(settings.new_game_map.isEmpty());
        EXPECT_EQ(settings.new_game_x, 0);
        EXPECT_EQ(attacks.size(), 0);
        settings.new_game_x = 5;
        EXPECT_FALSE(WriteProjectSettings(settings));

        const CliRun run = RunCli({"settings"});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.toStdString(), std::string("OpenFile() error: Can't read or create the "
                                                     "project database. \"data.ini\": ") +
                                             c.reason + "\n");
        EXPECT_FALSE(QFile::exists("settings.inc"));

        // The editor starts without a word.
        ScriptedPrompter prompter;
        ScriptedDialogs dialogs;
        {
            EditorShell shell(prompter, dialogs);
            EXPECT_TRUE(shell.StartUp());
            EXPECT_TRUE(shell.projectSettings().new_game_map.isEmpty());
            EXPECT_EQ(shell.projectSettings().new_game_x, 0);
            shell.ShutDown();
        }
        EXPECT_TRUE(prompter.shown.empty());

        // The real editor gets past the database to the tileset.
        OpenWatch watch("tiles");
        ASSERT_TRUE(watch.watching());
        const pid_t editor = StartProgram(BRINDLE_EXE, {}, "C.UTF-8");
        EXPECT_TRUE(watch.waitForOpen("tiles.bmp", 20)) << "the editor stopped at data.ini";
        KillProgram(editor);

        EXPECT_EQ(TypeOf("data.ini"), type) << "left as it was";
        if (type == S_IFDIR)
            ASSERT_TRUE(QDir().rmdir("data.ini"));
        else
            ASSERT_EQ(unlink("data.ini"), 0);
    }
}

// The start map path of data.ini names a map of the project. One that leaves the project
// folder (an absolute path, a drive letter, ".." with a slash or a backslash) is a map that
// can't be opened: its first line never reaches settings.inc (as root, a line of /etc/shadow
// did).
TEST_F(HostileInputTest, StartMapOutsideTheProjectIsNotRead) {
    ASSERT_TRUE(QDir().mkpath("proj/map"));
    WriteAll("proj/map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    WriteAll("secret.map", "root:secret\r\n");
    const QString secret = path("secret.map");
    QString backslashed = secret;
    backslashed.replace('/', '\\');
    struct Case {
        QString stored;
        bool read;
    };
    const Case cases[] = {
        {"map\\town.map", true},
        {"map/town.map", true},
        {".\\map\\.\\town.map", true},
        {"..\\secret.map", false},
        {"../secret.map", false},
        {"map\\..\\..\\secret.map", false},
        {"map/../../secret.map", false},
        {"map\\..\\map\\town.map", false},
        {secret, false},
        {backslashed, false},
        {"C:\\secret.map", false},
        {"c:secret.map", false},
        {"\\\\server\\share\\secret.map", false},
    };
    ASSERT_TRUE(QDir::setCurrent("proj"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ProjectSettings settings;
        settings.new_game_map = c.stored.toLatin1();
        const QByteArray expectedLine = c.read ? "#define new_game_map\tmap_town\r\n" : "";
        const QByteArray text = SettingsIncludeText(settings);
        EXPECT_EQ(text.contains("#define new_game_map\t"), c.read);
        EXPECT_EQ(text.contains(expectedLine), true);
        EXPECT_FALSE(text.contains("secret"));

        // The same through brindle-cli settings, from the project's data.ini.
        WriteAll("data.ini", "[Project]\r\nNew game map = " + settings.new_game_map + "\r\n");
        const CliRun run = RunCli({"settings"});
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(ReadAll("settings.inc"), text);
    }
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}
