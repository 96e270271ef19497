#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
brindle_install_packages
brindle_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BRINDLE_BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
