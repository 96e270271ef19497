// brindle-cli: the editor's file operations without a window, for build scripts.
#include "cli/verbs.h"
#include "io/regular_file.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    CliOutput output;
    const int code = RunCli(QCoreApplication::arguments(), output);
    std::fputs(output.out.toUtf8().constData(), stdout);
    std::fputs(output.err.toUtf8().constData(), stderr);
    return code;
}
