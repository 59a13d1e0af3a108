#!/usr/bin/python3
"""Checks the includes of the program's tree against the layer table of
HACKING.md, and that no two modules include each other, however far round.

  check-includes.py SOURCE_DIR

The table under "## Layers" gives, row by row, the folders of the tree
(first column) and what a file in them may include besides its own folder and
the standard library (second column), each a folder or a file in backticks. A
header belongs to the row of its longest folder. The table under
"### Libraries" gives, for the headers of each outside library (`<NAME...>`), the
only folders or files that may include them. A .h and the .cpp of the same
name are one module; a cycle is a chain of modules that leads back to its
first. Prints one line per fault and exits with status 1 when there is any.
"""

import pathlib
import re
import sys

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
TICKED = re.compile(r"`([^`]+)`")


def section_rows(text, heading):
    """The cells of the first table under the heading line."""
    lines = text.splitlines()
    try:
        start = lines.index(heading)
    except ValueError:
        sys.exit(f"check-includes: HACKING.md has no heading '{heading}'")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    # The header and the line under it.
    return rows[2:]


def read_tables(source):
    text = (source / "HACKING.md").read_text(encoding="utf-8")
    layers = {}
    for cells in section_rows(text, "## Layers"):
        allowed = set(TICKED.findall(cells[1]))
        for folder in TICKED.findall(cells[0]):
            layers[folder] = allowed
    libraries = []
    for cells in section_rows(text, "### Libraries"):
        for header in TICKED.findall(cells[0]):
            libraries.append((header.strip("<>"), set(TICKED.findall(cells[1]))))
    return layers, libraries


def layer_of(path, layers):
    """The row of the longest folder that holds `path`, or None."""
    best = None
    for folder in layers:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def matches(path, entries, layers):
    """Whether the table's entries name the file or the row it belongs to."""
    return path in entries or layer_of(path, layers) in entries


def module_of(path):
    return re.sub(r"\.(h|cpp)$", "", path)


def find_cycles(edges):
    """The strongly connected groups of more than one module (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source = pathlib.Path(argv[1])
    layers, libraries = read_tables(source)
    faults = []
    edges = {}
    files = sorted(p for folder in layers for p in (source / folder).rglob("*")
                   if p.suffix in (".h", ".cpp") and p.is_file())
    for file in dict.fromkeys(files):
        name = file.relative_to(source).as_posix()
        layer = layer_of(name, layers)
        allowed = layers[layer] | {layer}
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{name}:{number}"
            if quoted := QUOTED.match(line):
                target = quoted.group(1)
                if not (source / target).is_file():
                    faults.append(f"{where}: includes {target}, which is not in the tree")
                    continue
                target_layer = layer_of(target, layers)
                if target_layer is None:
                    faults.append(f"{where}: includes {target}, which is in no row of the table")
                elif not matches(target, allowed, layers):
                    faults.append(f"{where}: includes {target}, which {layer} may not include")
                if module_of(target) != module_of(name):
                    edges.setdefault(module_of(name), set()).add(module_of(target))
            elif angled := ANGLED.match(line):
                header = angled.group(1)
                for prefix, places in libraries:
                    if header.startswith(prefix) and not matches(name, places, layers):
                        faults.append(f"{where}: includes <{header}>, which only "
                                      f"{', '.join(sorted(places))} may include")
    for group in find_cycles(edges):
        faults.append("cycle between " + ", ".join(group))
    for fault in faults:
        print(f"check-includes: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
