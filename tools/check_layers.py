#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own layer.

The layers, from the bottom up: io/ (file primitives, safe writing), map/ (the document and
its formats), view/ (editing state, rendering, tools, tileset), shell/ (windows, commands,
questions and messages). project/ sits on io/ alone; brindle-cli (cli/) uses everything but
the shell. The launcher (launcher/) uses io/ and the view's texts, and no layer includes it.
tests/ and bench/ may include anything.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
"""
import pathlib
import re
import sys

ALLOWED = {
    "io": {"io"},
    "map": {"io", "map"},
    "view": {"io", "map", "view"},
    "project": {"io", "project"},
    "shell": {"io", "map", "view", "project", "shell"},
    "cli": {"io", "map", "view", "project", "cli"},
    "launcher": {"io", "view", "launcher"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def check(root: pathlib.Path) -> list[str]:
    problems = []
    for folder, allowed in ALLOWED.items():
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            text = path.read_text(encoding="latin-1")
            for number, line in enumerate(text.splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1).split("/")[0]
                if target in ALLOWED and target not in allowed:
                    where = path.relative_to(root)
                    problems.append(f"{where}:{number}: {folder}/ may not include "
                                    f"{match.group(1)} ({target}/ is not below it)")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
