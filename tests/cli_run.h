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

// brindle-cli under a file-size limit of 8 blocks, so that its writes fail as on a full disk
// (the signal such a write would raise is ignored, as a build shell may have it).
inline CliRun RunCliOnAFullDisk(const QStringList& args) {
    const QString script = QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"");
    return RunProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), script, QStringLiteral(BRINDLE_CLI)} +
                          args);
}
