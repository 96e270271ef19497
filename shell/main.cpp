/*
 * Makes two process-wide set-up calls, then returns the editor's result.
 */
#include "io/regular_file.h"
#include "shell/allocator.h"
#include "shell/editor_shell.h"

int main(int argc, char** argv) {
    TuneAllocator();
    IgnoreFileSizeSignal();
    return RunEditor(argc, argv);
}
