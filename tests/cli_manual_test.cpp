// The manual page of brindle-cli names exactly the verbs the tool has.
#include "tests/cli_run.h"
#include "tests/test_support.h"

#include <QRegularExpression>
#include <set>
#include <string>

TEST(CliManualPage, NamesEveryVerbOfTheHelpAndNoOther) {
    const CliRun help = RunCli({"--help"});
    ASSERT_EQ(help.code, 0);
    // "verbs:" is followed by one "  NAME  summary" line per verb.
    const QString text = QString::fromUtf8(help.out);
    const QString list = text.mid(text.indexOf(QStringLiteral("verbs:\n")));
    std::set<std::string> verbs;
    static const QRegularExpression verbLine(QStringLiteral("^  ([a-z][a-z-]*)  "),
                                             QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : verbLine.globalMatch(list))
        verbs.insert(m.captured(1).toStdString());
    ASSERT_GE(verbs.size(), 5u) << help.out.toStdString();

    // Each verb has its line in the synopsis, ".B brindle\-cli VERB", with '-' as "\-".
    const QString page =
        QString::fromUtf8(ReadAll(QStringLiteral(BRINDLE_SOURCE_DIR "/packaging/brindle-cli.1")));
    ASSERT_FALSE(page.isEmpty());
    std::set<std::string> documented;
    static const QRegularExpression synopsisLine(
        QStringLiteral("^\\.B brindle\\\\-cli ([a-z][a-z\\\\-]*)"),
        QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& m : synopsisLine.globalMatch(page))
        documented.insert(
            m.captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-")).toStdString());
    EXPECT_EQ(documented, verbs);
    // And a tagged paragraph of its own under COMMANDS: the tag line directly after a .TP, so
    // that the entry does not run into the paragraph before it.
    for (const std::string& verb : verbs) {
        QString escaped = QString::fromStdString(verb);
        escaped.replace(QStringLiteral("-"), QStringLiteral("\\-"));
        EXPECT_TRUE(page.contains(QStringLiteral("\n.TP\n.BI ") + escaped + QLatin1Char(' ')) ||
                    page.contains(QStringLiteral("\n.TP\n.BI \"") + escaped + QLatin1Char(' ')) ||
                    page.contains(QStringLiteral("\n.TP\n.B ") + escaped + QLatin1Char('\n')))
            << verb;
    }
}
