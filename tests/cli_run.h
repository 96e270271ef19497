#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Runs brindle-cli, the real executable, as a build script would.

struct CliRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The environment of a build script on a machine without a display.
inline QProcessEnvironment NoDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

inline CliRun RunProgram(const QString& program, const QStringList& args,
                         const QProcessEnvironment& env = NoDisplay()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed";
    return CliRun{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
}

inline CliRun RunCli(const QStringList& args) {
    return RunProgram(QStringLiteral(BRINDLE_CLI), args);
}
