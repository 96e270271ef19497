# Checks shared by the install and package tests. Source it; each check prints what is wrong
# and ends the test with exit code 1.
# shellcheck shell=bash

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The licence at the root of the sources.
BRINDLE_LICENSE=$(dirname "${BASH_SOURCE[0]}")/../LICENSE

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

# check_desktop_entry FILE LAUNCHER: the entry starts LAUNCHER with the opened file, its action
# "Choose a project…" starts it with --choose, and desktop-file-validate finds nothing wrong in
# it when it is there.
check_desktop_entry() {
    local exec
    exec=$(grep '^Exec=' "$1")
    [ "$exec" = "Exec=\"$2\" %f"$'\n'"Exec=\"$2\" --choose" ] ||
        fail "the desktop entry has $exec, not Exec=\"$2\" %f, then Exec=\"$2\" --choose"
    grep -qx 'Actions=choose;' "$1" || fail "the desktop entry has no action choose"
    sed -n '/^\[Desktop Action choose\]$/,$p' "$1" | grep -qx 'Name=Choose a project…' ||
        fail "the action choose is not named Choose a project…"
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
    # The sample is a sound project for a game's build, and the check only reads it.
    local sample=$1/share/brindle/example before
    before=$(cd "$sample" && find . | LC_ALL=C sort)
    out=$(cd "$sample" && "$cli" check 2>&1) || fail "brindle-cli check on the sample: $out"
    [ -z "$out" ] || fail "brindle-cli check on the sample printed: $out"
    [ "$(cd "$sample" && find . | LC_ALL=C sort)" = "$before" ] ||
        fail "brindle-cli check wrote into the sample"
}

# check_metainfo DATADIR: the software centres' entry is named after its id, starts the
# installed desktop entry, says MIT, and appstreamcli finds nothing to say about it (not even
# a hint) where it is installed.
check_metainfo() {
    local files=("$1"/metainfo/*.metainfo.xml)
    [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || fail "no single metainfo file in $1/metainfo"
    local file=${files[0]} id
    id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$file")
    [ "$(basename "$file")" = "$id.metainfo.xml" ] || fail "$(basename "$file") holds the id $id"
    grep -q '<launchable type="desktop-id">brindle.desktop</launchable>' "$file" ||
        fail "the metainfo does not start brindle.desktop"
    [ -f "$1/applications/brindle.desktop" ] || fail "the metainfo's desktop entry is not installed"
    grep -q '<project_license>MIT</project_license>' "$file" || fail "the metainfo does not say MIT"
    grep -q '<screenshot type="default">' "$file" || fail "the metainfo shows no screenshot"
    if command -v appstreamcli >/dev/null; then
        local report
        report=$(appstreamcli validate --no-net --pedantic --no-color "$file" 2>&1) ||
            fail "appstreamcli validate: $report"
        if grep -E '^[EWIP]: ' <<<"$report" >&2; then
            fail "appstreamcli validate has remarks on $(basename "$file")"
        fi
    else
        echo "appstreamcli is not installed: skipped"
    fi
}

# check_licence DOCDIR: the copyright file is machine-readable, gives every file the MIT
# licence and holds the licence's text exactly as LICENSE does.
check_licence() {
    local copyright=$1/copyright
    [ "$(head -n 1 "$copyright")" = \
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "the copyright file is not in the machine-readable format"
    # The Files: * paragraph names MIT; the stand-alone MIT paragraph holds the text.
    awk '/^Files: \*$/ { f = 1 } f && /^License: / { print; exit }' "$copyright" |
        grep -qx 'License: MIT' || fail "the copyright file does not give every file the MIT licence"
    local text licence
    text=$(awk '/^$/ { p = 0 } p { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
                /^License: MIT$/ && !first { first = 1; next } /^License: MIT$/ { p = 1 }' "$copyright")
    licence=$(sed -n '/^Permission/,$p' "$BRINDLE_LICENSE")
    [ -n "$text" ] && [ "$text" = "$licence" ] ||
        fail "the copyright file's MIT text differs from LICENSE"
    grep -q '^MIT License$' "$BRINDLE_LICENSE" || fail "LICENSE is not the MIT licence"
}

# check_readme_links DOCDIR: every link of the installed README (and of the documents it links
# to) that is no web address leads to a file installed beside it.
check_readme_links() {
    local doc target file count=0
    for doc in "$1/README.md" "$1"/docs/*.md; do
        [ -f "$doc" ] || fail "$doc is not installed"
        while IFS= read -r target; do
            target=${target%%#*}
            [ -n "$target" ] || continue
            file=$(dirname "$doc")/$target
            [ -e "$file" ] || fail "$(basename "$doc") links to $target, which is not installed"
            count=$((count + 1))
        done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:')
    done
    [ "$count" -gt 0 ] || fail "the installed README links to nothing installed"
}
