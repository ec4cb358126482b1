#!/usr/bin/env python3
"""Checks the folder layering of src/ from the #include lines.

- Only src/app (and the entry point) may include "app/...": the feature folders
  stand on the core and on the workspace interface, never on the main window.
- The folders (each subsystem and its ui/ folder counted apart) include each
  other without a cycle.
- The core library's folders include no ui/ folder.

Prints what is wrong and exits with 1; exits with 0 when the layering holds.
Usage: check_layering.py [SOURCE_ROOT]   (default: the src/ beside this script)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return os.path.dirname(path) or "."


def includes(src):
    """(file, included file) pairs, both relative to src, for project headers."""
    pairs = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            with open(path, encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        target = os.path.join(folder_of(rel), target)
                    if os.path.exists(os.path.join(src, target)):
                        pairs.append((rel, os.path.normpath(target)))
    return pairs


def find_cycle(graph):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    problems = []
    graph = {}
    for source, target in includes(src):
        a, b = folder_of(source), folder_of(target)
        if b.split(os.sep)[0] == "app" and a.split(os.sep)[0] not in ("app", "."):
            problems.append(f"{source} includes {target}: only src/app may include app/")
        if b.split(os.sep)[-1] == "ui" and a.split(os.sep)[-1] != "ui" and a != ".":
            problems.append(f"{source} includes {target}: a core folder includes a window folder")
        if a != b:
            graph.setdefault(a, set()).add(b)
    cycle = find_cycle(graph)
    if cycle:
        problems.append("folders include each other in a cycle: " + " -> ".join(cycle))
    for p in problems:
        print(p)
    if not problems:
        print("layering holds: " + ", ".join(f"{k} -> {sorted(v)}" for k, v in sorted(graph.items())))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
