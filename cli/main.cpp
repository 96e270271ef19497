// brindle-cli: the editor's file operations without a window, for build scripts.
#include "cli/verbs.h"
#include "io/regular_file.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    CliOutput output;
    const int code = RunCli(QCoreApplication::arguments(), output);
    // The output counts only once it is out: standard output on a full disk is a failure.
    const QByteArray out = output.out.toUtf8();
    errno = 0;
    const bool written = (out.isEmpty() || std::fputs(out.constData(), stdout) >= 0) &&
                         std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int writeError = errno;
    std::fputs(output.err.toUtf8().constData(), stderr);
    if (!written) {
        std::fprintf(stderr, "brindle-cli: can't write the output: %s\n",
                     std::strerror(writeError != 0 ? writeError : EIO));
        return code == kCliSuccess ? kCliFailure : code;
    }
    return code;
}
