#!/usr/bin/env bash
# Installs what is missing, builds the editor, and opens it on the sample project.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
brindle_install_packages "${BRINDLE_RUN_PACKAGES[@]}"
# A build folder made here builds no tests; in one that test.sh made, only the editor is
# built again.
brindle_configure -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF
cmake --build build --parallel --target brindle
cd example
exec ../build/brindle "$@"
