#!/usr/bin/env python3
"""Checks that the program's folders include one another only downwards.

Every quoted include of a source file names a folder of the tree; an include
from one folder into another must be an edge of ALLOWED. The table itself
must have no cycle, so a new edge that closes one is refused too. Prints each
offending include as FILE:LINE and exits 1.
"""
import pathlib
import re
import sys

# Folder -> the folders its files may include, lowest layers first.
ALLOWED = {
    "frontend": set(),
    "disk": set(),
    "engine": {"disk", "frontend"},
    "search": {"disk", "engine", "frontend"},
    "browse": {"engine"},
    "output": {"browse", "disk", "engine", "frontend", "search"},
    "cli": {"browse", "disk", "engine", "frontend", "output", "search"},
    # The Qt front end, from its base up to main().
    "settings": set(),
    "res": set(),
    "help": {"res", "settings"},
    "controls": {"engine", "res"},
    "shell": {"browse", "controls", "disk", "engine", "frontend", "help", "output", "res", "search", "settings"},
    "results": {"browse", "controls", "disk", "engine", "frontend", "help", "output", "res", "search", "settings",
                "shell"},
    "app": {"browse", "controls", "disk", "engine", "frontend", "help", "output", "res", "results", "search", "settings",
            "shell"},
    "tools": set(),
}

# Not part of the program: checked by nothing here.
OUTSIDE = {"tests", "bench", ".git", ".ci"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def table_cycle():
    """A cycle of ALLOWED as a list of folders, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for below in sorted(ALLOWED[folder]):
            if state.get(below) == "open":
                return path + [folder, below]
            if below not in state:
                found = visit(below, path + [folder])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(ALLOWED):
        if folder not in state:
            found = visit(folder, [])
            if found:
                return found
    return None


def source_files(root):
    # Only the program's own folders are walked: build trees hold files that
    # running tests make and remove meanwhile.
    for top in sorted(root.iterdir()):
        if not top.is_dir() or top.name in OUTSIDE or top.name.startswith("build"):
            continue
        for path in sorted(top.rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                yield path.relative_to(root)


def offences(root):
    for relative in source_files(root):
        folder = relative.parts[0]
        if folder not in ALLOWED:
            yield f"{relative}: folder {folder}/ is not in the table of allowed includes"
            continue
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            target = included.split("/")[0] if "/" in included else None
            if target == folder:
                continue
            if target not in ALLOWED:
                yield f'{relative}:{number}: includes "{included}", which is in none of the program\'s folders'
            elif target not in ALLOWED[folder]:
                yield f'{relative}:{number}: includes "{included}": {folder}/ may not include {target}/'


def main():
    if len(sys.argv) != 2:
        print("usage: check-folder-includes.py SOURCE_DIR", file=sys.stderr)
        return 2
    cycle = table_cycle()
    if cycle:
        print("the table of allowed includes has a cycle: " + " -> ".join(cycle))
        return 1
    found = list(offences(pathlib.Path(sys.argv[1])))
    for offence in found:
        print(offence)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
