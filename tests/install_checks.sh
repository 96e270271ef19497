# Checks shared by the install and package tests. Source it; each check prints what is wrong
# and ends the test with exit code 1.
# shellcheck shell=bash

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check_files ROOT PREFIX: the files under ROOT are exactly those of install_files.txt, each
# under PREFIX ("" or "usr/").
check_files() {
    local expected actual
    expected=$(sed "s|^|$2|" "$(dirname "${BASH_SOURCE[0]}")/install_files.txt" | LC_ALL=C sort)
    actual=$(cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        fail "the installed files differ from install_files.txt (< expected, > installed)"
    fi
    local program
    for program in bin/brindle bin/brindle-cli libexec/brindle/brindle-launcher; do
        [ -x "$1/$2$program" ] || fail "$2$program is not executable"
    done
}

# check_icons DATADIR: each icon is a PNG of the size its folder names.
check_icons() {
    local size dims
    for size in 16 24 32 48; do
        # The PNG signature, then the IHDR chunk: width and height as 32-bit big-endian.
        dims=$(od -An -tu1 -j16 -N8 "$1/icons/hicolor/${size}x${size}/apps/brindle.png" | xargs)
        [ "$dims" = "0 0 0 $size 0 0 0 $size" ] || fail "the ${size}x${size} icon has the header $dims"
    done
}

# check_desktop_entry FILE LAUNCHER: the entry starts LAUNCHER with the opened file, and
# desktop-file-validate finds nothing wrong in it when it is there.
check_desktop_entry() {
    local exec
    exec=$(grep '^Exec=' "$1")
    [ "$exec" = "Exec=\"$2\" %f" ] || fail "the desktop entry has $exec, not Exec=\"$2\" %f"
    if command -v desktop-file-validate >/dev/null; then
        # Errors and warnings fail; hints are shown.
        local report
        report=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate: $report"
        if grep -E '^[^:]*: (error|warning):' <<<"$report" >&2; then
            fail "desktop-file-validate warns"
        fi
        [ -z "$report" ] || echo "desktop-file-validate: $report"
    else
        echo "desktop-file-validate is not installed: skipped"
    fi
}

# check_manuals MANDIR: man renders both pages without a warning.
check_manuals() {
    if ! command -v man >/dev/null; then
        echo "man is not installed: skipped"
        return 0
    fi
    local page warnings
    for page in brindle brindle-cli; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1/man1/$page.1.gz" 2>&1 >/dev/null) ||
            fail "man can't render $page.1.gz: $warnings"
        [ -z "$warnings" ] || fail "man warns about $page.1.gz: $warnings"
    done
}

# check_programs PREFIXDIR: the installed command-line program runs on the installed sample.
check_programs() {
    local cli=$1/bin/brindle-cli out
    out=$(cd / && "$cli" info "$1/share/brindle/example/map/village.map") ||
        fail "brindle-cli info on the sample map failed"
    [[ "$out" == $'name: Village\nwidth: 24\nheight: 16\n'* ]] || fail "brindle-cli info printed: $out"
    [[ "$("$cli" --version)" == *0.1* ]] || fail "brindle-cli --version failed"
}
