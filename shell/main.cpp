#include "shell/editor_shell.h"

int main(int argc, char** argv) {
    return RunEditor(argc, argv);
}
