#!/usr/bin/env bash
# Installs what is missing, builds, and opens the editor on the sample project.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
brindle_install_packages
brindle_build
cd example
exec ../build/brindle "$@"
