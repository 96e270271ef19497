#!/usr/bin/env bash
# launcher_test.sh LAUNCHER: the launcher program, laid out as installed beside a stub editor
# that records its working directory and its arguments, starts the editor in the project of
# a map it is given, with every byte of the map's name kept, whatever the locale, and without
# arguments in the project remembered. (The folder dialog and the making of a project are
# tested through the launcher's interface in brindle_tests.)
set -euo pipefail
launcher=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)
mkdir -p "$tmp/prefix/bin" "$tmp/prefix/libexec/brindle" "$tmp/home" "$tmp/config"
cp "$launcher" "$tmp/prefix/libexec/brindle/brindle-launcher"
log=$tmp/stub.log
cat >"$tmp/prefix/bin/brindle" <<STUB
#!/bin/sh
dir=\$(pwd -P; echo x)
printf '%s\0' "\${dir%?x}" "\$#" "\$@" >'$log'
STUB
chmod +x "$tmp/prefix/bin/brindle"
# The user's own folders, so that the remembered project lands here.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
export QT_QPA_PLATFORM=offscreen

# Projects: each holds tiles/tiles.bmp and map/; names with a space, a newline and a leading
# dash, and one that is not UTF-8 (Latin-1 e acute).
project="$tmp/my project"
odd="$tmp/-odd"$'\n'"name "
latin="$tmp/caf"$'\xe9'
for dir in "$project" "$odd" "$latin"; do
    mkdir -p "$dir/tiles" "$dir/map"
    : >"$dir/tiles/tiles.bmp"
done
: >"$project/map/a.map"
: >"$project/map/caf"$'\xe9'".map"
: >"$odd/map/-m.map"
: >"$latin/map/village.map"

failures=0
# expect CWD LAUNCHER [ARG]... -- DIR [EDITOR_ARG]...: run LAUNCHER with ARG in CWD; the editor
# must start in DIR with EDITOR_ARG.
expect() {
    local cwd=$1 run=$2
    shift 2
    local args=()
    while [ "$1" != -- ]; do
        args+=("$1")
        shift
    done
    shift
    local want_dir=$1
    shift
    rm -f "$log"
    if ! (cd "$cwd" && "$run" "${args[@]}"); then
        echo "FAIL: the launcher failed for: $(printf '%q ' "${args[@]}")" >&2
        failures=$((failures + 1))
        return
    fi
    local got want actual
    mapfile -d '' got <"$log"
    want=$(printf '%q ' "$want_dir" "$#" "$@")
    actual=$(printf '%q ' "${got[@]}")
    if [ "$want" != "$actual" ]; then
        echo "FAIL: for $(printf '%q ' "${args[@]}") in $(printf '%q' "$cwd") (LANG=$LANG)" >&2
        echo "  expected: $want" >&2
        echo "  got:      $actual" >&2
        failures=$((failures + 1))
    fi
}

installed=$tmp/prefix/libexec/brindle/brindle-launcher
for LANG in C.UTF-8 C; do
    export LANG LC_ALL=$LANG
    # A map in PROJECT/map/ starts the editor in PROJECT with the map's absolute path.
    expect "$tmp" "$installed" "$project/map/a.map" -- "$project" "$project/map/a.map"
    expect "$project/map" "$installed" a.map -- "$project" "$project/map/a.map"
    # Started by a relative path, the launcher still finds the editor after changing folder.
    expect "$tmp" ./prefix/libexec/brindle/brindle-launcher "my project/map/a.map" -- \
        "$project" "$project/map/a.map"
    expect "$project/tiles" "$installed" ../map/a.map -- "$project" "$project/tiles/../map/a.map"
    # Names with spaces, newlines and leading dashes stay whole, and so do names that are not
    # UTF-8, whatever the locale.
    expect "$odd/map" "$installed" -m.map -- "$odd" "$odd/map/-m.map"
    expect "$tmp" "$installed" "${odd#"$tmp"/}/map/-m.map" -- "$odd" "$odd/map/-m.map"
    expect "$project/map" "$installed" "caf"$'\xe9'".map" -- "$project" "$project/map/caf"$'\xe9'".map"
    expect "$tmp" "$installed" "$latin/map/village.map" -- "$latin" "$latin/map/village.map"
    # Further arguments are not the launcher's: the editor gets the map alone.
    expect "$project/map" "$installed" a.map --style=x -- "$project" "$project/map/a.map"
done

# The project is remembered in the launcher's own setting, under the user's configuration
# folder; nothing else is written there or in the projects.
settings=$XDG_CONFIG_HOME/brindle/launcher.conf
[ -f "$settings" ] || { echo "FAIL: no $settings" >&2; failures=$((failures + 1)); }
expect "$project/map" "$installed" a.map -- "$project" "$project/map/a.map"
grep -qF "$project" "$settings" ||
    { echo "FAIL: $settings does not name $project" >&2; failures=$((failures + 1)); }
others=$(cd "$tmp" && find home config "my project" ! -type d ! -path config/brindle/launcher.conf \
    ! -path "my project/tiles/tiles.bmp" ! -path "my project/map/*")
[ -z "$others" ] || { echo "FAIL: the launcher wrote $others" >&2; failures=$((failures + 1)); }

# Without arguments, the editor starts at once in the project remembered, also one whose name
# is not UTF-8.
expect "$tmp" "$installed" -- "$project"
expect "$latin/map" "$installed" village.map -- "$latin" "$latin/map/village.map"
expect "$tmp" "$installed" -- "$latin"

# A launcher.conf that is no small regular file stops nothing: a FIFO is never opened for
# reading (the launcher would wait for a writer for ever), a 500 MiB file is not read; the
# project is not remembered then, and the editor still starts.
rm -f "$settings"
mkfifo "$settings"
expect "$project/map" timeout 20 "$installed" a.map -- "$project" "$project/map/a.map"
[ -p "$settings" ] || { echo "FAIL: the FIFO $settings was replaced" >&2; failures=$((failures + 1)); }
rm -f "$settings"
truncate -s 500M "$settings"
expect "$project/map" timeout 20 "$installed" a.map -- "$project" "$project/map/a.map"
expect "$tmp" timeout 20 "$installed" -- "$project"

[ "$failures" -eq 0 ] || { echo "$failures launcher cases failed" >&2; exit 1; }
echo "launcher: ok"
