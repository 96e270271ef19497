// brindle-launcher: starts the editor from the desktop menu and file managers.
#include "launcher/qt_launcher_host.h"

int main(int argc, char** argv) {
    return LauncherMain(argc, argv);
}
