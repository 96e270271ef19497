// brindle-cli: the editor's file operations without a window, for build scripts.
#include "cli/verbs.h"
#include "io/file_name.h"
#include "io/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    // No application object: no verb needs an event loop, and its making costs every run
    // (about 0.35 MiB and its own start-up). What it would set up that the verbs do need is
    // the locale, for the system's error messages in the user's language.
    std::setlocale(LC_ALL, "");
    // The arguments as their bytes: a file name that is not UTF-8 must reach the system
    // unchanged, and is printed back as it was given.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << DecodeFileName(argv[i]);
    CliOutput output;
    const int code = RunCli(arguments, output);
    // The output counts only once it is out: standard output on a full disk is a failure.
    const QByteArray out = EncodeFileName(output.out);
    errno = 0;
    const bool written = (out.isEmpty() || std::fputs(out.constData(), stdout) >= 0) &&
                         std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int writeError = errno;
    std::fputs(EncodeFileName(output.err).constData(), stderr);
    if (!written) {
        std::fprintf(stderr, "brindle-cli: can't write the output: %s\n",
                     std::strerror(writeError != 0 ? writeError : EIO));
        return std::max(code, output.outFailedCode); // a success is a failure then
    }
    return code;
}
