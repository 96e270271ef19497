#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own layer.

The layers, from the bottom up: io/ (file primitives, safe writing), map/ (the document and
its formats), view/ (editing state, rendering, tools, tileset), shell/ (windows, commands,
questions and messages). project/ sits on io/ alone; brindle-cli (cli/) uses everything but
the shell. widgets/ is the floor of the dialogs' shared furniture: it includes only itself
(and Qt), and map/, view/, project/, shell/ and the launcher may include it, io/ and cli/ may
not. The launcher (launcher/, brindle-launcher) uses io/, the view's texts and widgets/, and
no layer includes it. starter/ (making a project, the tileset from an artist's image) sits on
io/, map/, view/ and project/; brindle-cli and the launcher use it. tests/ and bench/ may
include anything.

An include is checked wherever it leads: written from the repository's root ("map/grid.h"),
relative to the including file ("../shell/prompter.h"), or through both ("map/../shell/x.h").

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
"""
import os
import pathlib
import re
import sys

ALLOWED = {
    "io": {"io"},
    "widgets": {"widgets"},
    "map": {"io", "map", "widgets"},
    "image": {"io", "image"},
    "view": {"io", "map", "view", "widgets", "image"},
    "project": {"io", "project", "widgets"},
    "shell": {"io", "map", "view", "project", "shell", "widgets"},
    "cli": {"io", "map", "view", "project", "starter", "cli"},
    "launcher": {"io", "view", "widgets", "starter", "launcher"},
    "starter": {"io", "map", "view", "project", "starter"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def layers_reached(root: pathlib.Path, source: pathlib.Path, include: str,
                   quoted: bool) -> set[str]:
    """The layer folders an include can name: from the root (the include folder) and, for a
    quoted include, from the including file's folder. Paths leaving the root name none."""
    bases = [""]
    if quoted:
        bases.append(source.parent.relative_to(root).as_posix())
    reached = set()
    for base in bases:
        target = os.path.normpath(os.path.join(base, include)).replace(os.sep, "/")
        if target.startswith("../") or "/" not in target:
            continue
        top = target.split("/")[0]
        if top in ALLOWED:
            reached.add(top)
    return reached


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
                quoted = match.group(1) is not None
                include = match.group(1) if quoted else match.group(2)
                for target in sorted(layers_reached(root, path, include, quoted) - allowed):
                    where = path.relative_to(root)
                    problems.append(f"{where}:{number}: {folder}/ may not include "
                                    f"{include} ({target}/ is not below it)")
    return problems


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent
    problems = check(root.resolve())
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
