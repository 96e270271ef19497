#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR: installs the build into a temporary prefix whose name has a
# space and checks what is there.
set -euo pipefail
# shellcheck source=tests/install_checks.sh
source "$(dirname "$0")/install_checks.sh"
cmake=$1
build=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/a prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

check_files "$prefix" ""
check_icons "$prefix/share"
check_desktop_entry "$prefix/share/applications/brindle.desktop" \
    "$prefix/libexec/brindle/brindle-launcher"
check_metainfo "$prefix/share"
check_licence "$prefix/share"/doc/brindle
check_readme_links "$prefix/share"/doc/brindle
check_manuals "$prefix/share/man"
check_programs "$prefix"
echo "install into a temporary prefix: ok"
