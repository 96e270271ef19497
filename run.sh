#!/usr/bin/env bash
# Installs what is missing, builds the editor, brindle-cli and the launcher, and opens the
# editor on the sample project.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
brindle_install_packages "${BRINDLE_RUN_PACKAGES[@]}"
# A build folder made here builds no tests; in one that test.sh made, only the programs are
# built again: the editor, brindle-cli and the launcher.
brindle_configure -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF
cmake --build build --parallel --target brindle brindle-cli brindle-launcher
cd example
exec ../build/brindle "$@"
