#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own layer.

The layers and what each may include are written once, in tools/layers.txt beside this
script (CMake links the libraries by the same table). An include is checked wherever it
leads: written from the repository's root ("map/grid.h"), relative to the including file
("../shell/prompter.h"), or through both ("map/../shell/x.h"). Product code may not include
tests/ (a folder whose row is *, as tests/ and bench/, may include anything), and a folder
of C++ sources that the table doesn't list fails too. Build trees (a folder holding
CMakeCache.txt) and hidden folders are not looked at.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
"""
import os
import pathlib
import re
import sys

TABLE = pathlib.Path(__file__).resolve().parent / "layers.txt"
ANYTHING = "*"


def read_table(path: pathlib.Path) -> dict[str, set[str]]:
    """Each layer with the folders it may include, its own among them; ANYTHING for a
    folder that may include everything."""
    allowed = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        words = line.split("#", 1)[0].split()
        if words:
            allowed[words[0]] = set(words[1:]) | {words[0]}
    return allowed


ALLOWED = read_table(TABLE)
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


def first_source(base: pathlib.Path) -> pathlib.Path | None:
    return next((path for path in sorted(base.rglob("*"))
                 if path.suffix in SOURCES and path.is_file()), None)


def unlisted_folders(root: pathlib.Path) -> list[str]:
    """The folders at the root that hold C++ sources but have no row in the table, build
    trees and hidden folders aside."""
    problems = []
    for base in sorted(root.iterdir()):
        if not base.is_dir() or base.name in ALLOWED or base.name.startswith(".") \
                or (base / "CMakeCache.txt").exists():
            continue
        source = first_source(base)
        if source:
            problems.append(f"{source.relative_to(root)}: {base.name}/ is a folder of sources "
                            f"that tools/layers.txt doesn't list")
    return problems


def check(root: pathlib.Path) -> list[str]:
    problems = unlisted_folders(root)
    for folder, allowed in ALLOWED.items():
        base = root / folder
        if not base.is_dir() or ANYTHING in allowed:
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
