#!/usr/bin/env bash
# launcher_test.sh LAUNCHER: the launcher, laid out as installed beside a stub editor that
# records its working directory and its arguments, starts the editor in the right folder.
set -euo pipefail
launcher=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tmp=$(cd "$tmp" && pwd -P)
mkdir -p "$tmp/prefix/bin" "$tmp/prefix/libexec/brindle"
cp "$launcher" "$tmp/prefix/libexec/brindle/brindle-launcher"
log=$tmp/stub.log
cat >"$tmp/prefix/bin/brindle" <<STUB
#!/bin/sh
dir=\$(pwd -P; echo x)
printf '%s\0' "\${dir%?x}" "\$#" "\$@" >'$log'
STUB
chmod +x "$tmp/prefix/bin/brindle"

# Projects: each holds tiles/tiles.bmp and map/; plain/ holds maps but no tileset.
project="$tmp/my project"
odd="$tmp/-odd"$'\n'"name "
for dir in "$project" "$odd"; do
    mkdir -p "$dir/tiles" "$dir/map"
    : >"$dir/tiles/tiles.bmp"
done
mkdir -p "$tmp/plain/map"
: >"$project/map/a.map"
: >"$odd/map/-m.map"
: >"$tmp/plain/map/b.map"
: >"$tmp/plain/map/-m.map"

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
        echo "FAIL: the launcher failed for: ${args[*]}" >&2
        failures=$((failures + 1))
        return
    fi
    local got want actual
    mapfile -d '' got <"$log"
    want=$(printf '%q ' "$want_dir" "$#" "$@")
    actual=$(printf '%q ' "${got[@]}")
    if [ "$want" != "$actual" ]; then
        echo "FAIL: for $(printf '%q ' "${args[@]}") in $(printf '%q' "$cwd")" >&2
        echo "  expected: $want" >&2
        echo "  got:      $actual" >&2
        failures=$((failures + 1))
    fi
}

installed=$tmp/prefix/libexec/brindle/brindle-launcher
# A map in PROJECT/map/ starts the editor in PROJECT with the map's absolute path.
expect "$tmp/plain" "$installed" "$project/map/a.map" -- "$project" "$project/map/a.map"
expect "$project/map" "$installed" a.map -- "$project" "$project/map/a.map"
# Started by a relative path, the launcher still finds the editor after changing folder.
expect "$tmp" ./prefix/libexec/brindle/brindle-launcher "my project/map/a.map" -- \
    "$project" "$project/map/a.map"
expect "$project/tiles" "$installed" ../map/a.map -- "$project" "$project/tiles/../map/a.map"
# Names with spaces, newlines and leading dashes stay whole.
expect "$odd/map" "$installed" -m.map -- "$odd" "$odd/map/-m.map"
expect "$tmp" "$installed" "${odd#"$tmp"/}/map/-m.map" -- "$odd" "$odd/map/-m.map"

# Elsewhere the working directory stays; the path goes on as it came, kept from reading as an
# option.
expect "$tmp" "$installed" plain/map/b.map -- "$tmp" plain/map/b.map
expect "$tmp/plain/map" "$installed" -m.map -- "$tmp/plain/map" ./-m.map
expect "$tmp/plain/map" "$installed" "$tmp/plain/map/-m.map" -- "$tmp/plain/map" "$tmp/plain/map/-m.map"
# A tileset in the map's own folder is not a project.
: >"$tmp/plain/map/tiles.bmp"
expect "$tmp" "$installed" plain/map/b.map -- "$tmp" plain/map/b.map
# Without a map, or with an empty one from a file manager, the editor starts where it is.
expect "$project/map" "$installed" -- "$project/map"
expect "$project/map" "$installed" "" -- "$project/map"

[ "$failures" -eq 0 ] || { echo "$failures launcher cases failed" >&2; exit 1; }
echo "launcher: ok"
