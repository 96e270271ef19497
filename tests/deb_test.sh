#!/usr/bin/env bash
# deb_test.sh CPACK BUILD_DIR: builds the Debian package, unpacks it into a fresh folder tree
# and checks what is there; lintian checks the package where it is installed.
set -euo pipefail
# shellcheck source=tests/install_checks.sh
source "$(dirname "$0")/install_checks.sh"
cpack=$1
build=$2
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed: skipped"; exit 0; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$tmp"/out/brindle_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "cpack made no single brindle_*.deb"
fi
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = brindle ] || fail "the package is named $(field Package)"
[ "$(field Section)" = graphics ] || fail "the section is $(field Section)"
[[ "$(field Maintainer)" == *'<'*'@'*'>' ]] || fail "the maintainer has no address: $(field Maintainer)"
# dpkg-shlibdeps found what the programs link.
depends=$(field Depends)
for package in libqt6widgets6 libpng16-16 libsndfile1 libasound2; do
    [[ "$depends" == *"$package"* ]] || fail "Depends lacks $package: $depends"
done

dpkg-deb -x "$deb" "$tmp/root"
check_files "$tmp/root" "usr/"
check_icons "$tmp/root/usr/share"
check_desktop_entry "$tmp/root/usr/share/applications/brindle.desktop" \
    /usr/libexec/brindle/brindle-launcher
check_metainfo "$tmp/root/usr/share"
check_licence "$tmp/root/usr/share"/doc/brindle
check_readme_links "$tmp/root/usr/share"/doc/brindle
check_manuals "$tmp/root/usr/share/man"
check_programs "$tmp/root/usr"

if command -v lintian >/dev/null; then
    # Errors fail the test; warnings are shown.
    timeout 100 lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 ||
        { cat "$tmp/lintian.log" >&2; fail "lintian found errors"; }
    cat "$tmp/lintian.log"
else
    echo "lintian is not installed: skipped"
fi
echo "Debian package: ok"
