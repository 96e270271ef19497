#include "io/regular_file.h"
#include "shell/editor_shell.h"

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    return RunEditor(argc, argv);
}
