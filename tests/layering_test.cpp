#include "tests/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <memory>
#include <vector>

// tools/check_layers.py over small trees, each of one file and one include.
class LayeringTest : public InTempDir {};

TEST_F(LayeringTest, TheCheckRejectsAnUpwardInclude) {
    const QString script = QStringLiteral(BRINDLE_SOURCE_DIR "/tools/check_layers.py");
    struct Case {
        const char* file;
        const char* include; // as written between #include and the end of the line
        bool allowed;
    };
    const Case cases[] = {
        {"map/a.h", "\"io/safe_file.h\"", true},
        {"map/a.cpp", "\"shell/prompter.h\"", false},
        {"view/a.h", "\"map/grid.h\"", true},
        {"view/a.h", "\"shell/editor.h\"", false},
        {"io/a.cpp", "\"map/grid.h\"", false},
        {"project/a.cpp", "\"io/error.h\"", true},
        {"project/a.h", "\"shell/prompter.h\"", false},
        {"project/a.h", "\"view/editor.h\"", false},
        {"cli/a.cpp", "\"view/render.h\"", true},
        {"cli/a.cpp", "\"shell/file_commands.h\"", false},
        {"shell/a.cpp", "\"project/x.h\"", true},
        {"tests/a.cpp", "\"shell/prompter.h\"", true},
        // The floor of the dialogs' furniture: under map/, view/, project/ and shell/ only.
        {"map/a.cpp", "\"widgets/caption_frame.h\"", true},
        {"view/a.cpp", "\"widgets/icons.h\"", true},
        {"project/a.cpp", "\"widgets/owned_window.h\"", true},
        {"shell/a.cpp", "\"widgets/icons.h\"", true},
        {"cli/a.cpp", "\"widgets/icons.h\"", false},
        {"io/a.cpp", "\"widgets/icons.h\"", false},
        {"widgets/a.cpp", "\"widgets/icons.h\"", true},
        {"widgets/a.h", "\"io/error.h\"", false},
        {"widgets/a.h", "\"map/map_texts.h\"", false},
        {"widgets/a.cpp", "<QWidget>", true},
        // Written relative to the including file, or through a detour.
        {"map/a.cpp", "\"../shell/prompter.h\"", false},
        {"map/deep/a.cpp", "\"../../shell/prompter.h\"", false},
        {"view/a.cpp", "\"../map/grid.h\"", true},
        {"map/a.cpp", "\"map/../shell/prompter.h\"", false},
        {"io/a.cpp", "\"./../view/render.h\"", false},
        {"map/a.cpp", "\"grid.h\"", true},
        {"project/a.cpp", "<shell/prompter.h>", false},
        {"map/a.cpp", "<map>", true},
        // The launcher: on io/, the view's texts and widgets/; nothing includes it.
        {"launcher/a.cpp", "\"view/view_texts.h\"", true},
        {"launcher/a.cpp", "\"widgets/icons.h\"", true},
        {"launcher/a.cpp", "\"shell/prompter.h\"", false},
        {"shell/a.cpp", "\"launcher/launcher.h\"", false},
        {"cli/a.cpp", "\"launcher/launcher.h\"", false},
        {"widgets/a.cpp", "\"launcher/launcher.h\"", false},
        {"tests/a.cpp", "\"launcher/launcher.h\"", true},
        // Product code never includes the tests' helpers; the tests and benchmarks may.
        {"map/a.cpp", "\"tests/test_support.h\"", false},
        {"shell/a.cpp", "\"../tests/shell_fixture.h\"", false},
        {"cli/a.cpp", "<tests/cli_run.h>", false},
        {"bench/a.cpp", "\"tests/test_support.h\"", true},
        {"bench/a.cpp", "\"shell/editor_shell.h\"", true},
        {"tests/a.cpp", "\"bench/x.h\"", true},
        // project/ sits on io/ and widgets/.
        {"project/a.cpp", "\"map/map_texts.h\"", false},
        // A folder of sources the table doesn't list fails whatever it includes; a folder
        // without C++ sources (assembler, data) is not looked at.
        {"extra/a.cpp", "\"io/error.h\"", false},
        {"extra/deep/a.h", "<QString>", false},
        // The encoder sits on io/ alone; the view and the starter include it or the view.
        {"image/a.cpp", "\"io/error.h\"", true},
        {"image/a.cpp", "\"view/editor.h\"", false},
        {"view/a.cpp", "\"image/png_writer.h\"", true},
        {"starter/a.cpp", "\"shell/prompter.h\"", false},
        {"cli/a.cpp", "\"starter/new_project.h\"", true},
        {"map/a.cpp", "\"starter/new_project.h\"", false},
        {"z80/a.asm", "\"shell/prompter.h\"", true},
        {"example/a.txt", "\"shell/prompter.h\"", true},
    };
    // Each case in a tree of its own, all checked at once.
    std::vector<std::unique_ptr<QProcess>> checks;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString root = path(QStringLiteral("case%1").arg(i));
        const QString file = root + '/' + cases[i].file;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        WriteAll(file, QByteArray("#pragma once\n\n#include ") + cases[i].include +
                           "\n#include <QString>\n");
        checks.push_back(std::make_unique<QProcess>());
        checks.back()->setProcessChannelMode(QProcess::MergedChannels);
        checks.back()->start(QStringLiteral(BRINDLE_PYTHON), {script, root});
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + " includes " + c.include);
        QProcess& check = *checks[i];
        ASSERT_TRUE(check.waitForFinished(60000));
        const QByteArray output = check.readAll();
        EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(check.exitCode(), c.allowed ? 0 : 1) << output.toStdString();
        EXPECT_EQ(output.contains(c.file), !c.allowed) << output.toStdString();
    }
}
