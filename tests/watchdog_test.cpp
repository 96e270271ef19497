// The test run's own guard: a window that nobody closes fails its test in seconds.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const char kChild[] = "BRINDLE_WATCHDOG_CHILD";

} // namespace

TEST(TestWatchdog, AModalWindowThatNeverClosesFailsItsTestInSeconds) {
    if (qEnvironmentVariableIsSet(kChild)) {
        // The forgotten window: nothing here ever closes it.
        QDialog forgotten;
        forgotten.setWindowTitle(QStringLiteral("Forgotten"));
        forgotten.exec();
        return;
    }
    // The same test in a child run, with a limit of one second.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    environment.insert(QStringLiteral("BRINDLE_TEST_MODAL_SECONDS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(
                QString::fromLatin1(
                    testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()),
                QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()));
    QElapsedTimer elapsed;
    elapsed.start();
    child.start(QCoreApplication::applicationFilePath(), {filter});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the forgotten window hung the child run";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 1) << "the child's test failed" << output.toStdString();
    EXPECT_TRUE(output.contains("stayed open")) << output.toStdString();
    EXPECT_TRUE(output.contains("\"Forgotten\"")) << output.toStdString();
    EXPECT_LT(elapsed.elapsed(), 30000) << "seconds, not minutes";
}
