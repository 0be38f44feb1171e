#!/usr/bin/env python3
"""Checks that the sources under src/ keep the shape src/CMakeLists.txt states.

Each folder under src/ is one library and the libraries link as one chain, so
an include cycle between folders could not be linked. The program reaches a
machine only through console/ports, so that the same code runs on the virtual
PC and on Linux, and a machine sees nothing of the program. Test support and
benchmark programs live in testing/ folders and bench/, because anything left
beside production files is built into a library that ships.

Production files are the .h and .cpp files under src/ that are not *_test.cpp
and not under a testing/ folder. One line is printed per fault, and the exit
status is 1 if there is any, for:
  - a cycle in the include graph between the folders of production files;
  - a production file outside src/machine/, other than src/main.cpp, that
    includes a header under machine/;
  - a machine's production file that includes anything under src/ other than
    console/ports/ and machine/ headers;
  - a production file that includes test support;
  - a file of the terminal machine's relay (machine/terminal/relay/) that
    includes the shadow's (machine/terminal/shadow/): the relay passes the
    shell's bytes on and never parses them, so that nothing the shell writes
    can crash it;
  - a production file that nothing production reaches: the roots are
    src/main.cpp and the files of src/machine/virtual/ (the virtual PC is the
    machine the tests pick), and reaching a header reaches the .cpp beside it;
  - a production .cpp other than src/main.cpp that defines main().

Usage: check-structure.py [ROOT]    ROOT holds src/; by default this checkout
       check-structure.py --self-test
"""
import pathlib
import posixpath
import re
import sys
import tempfile

RELAY = "machine/terminal/relay/"
SHADOW = "machine/terminal/shadow/"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
DEFINES_MAIN = re.compile(r"^\s*(?:int|auto)\s+main\s*\(", re.M)


def is_production(path):
    return not path.endswith("_test.cpp") and "testing" not in path.split("/")[:-1]


def folder(path):
    return posixpath.join("src", posixpath.dirname(path)).rstrip("/")


def cycles(graph):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for next_node in sorted(graph.get(node, ())):
            if state.get(next_node) == "open":
                loop = stack[stack.index(next_node) :] + [next_node]
                found.append("folder cycle: " + " -> ".join(loop))
            elif next_node not in state:
                visit(next_node)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def faults(src):
    files = {
        p.relative_to(src).as_posix(): p.read_text(errors="replace")
        for p in sorted(src.rglob("*"))
        if p.suffix in (".h", ".cpp") and p.is_file()
    }
    production = {f for f in files if is_production(f)}

    # A quoted include is looked for beside the including file first, as the
    # compiler does, then from src/; anything else is outside the tree.
    def resolve(f, name):
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(f), name))
        return next((c for c in (beside, name) if c in files), None)

    includes = {
        f: [i for name in INCLUDE.findall(files[f]) if (i := resolve(f, name))] for f in production
    }

    out, graph = [], {}
    for f in sorted(production):
        in_machine = f.startswith("machine/")
        for i in includes[f]:
            if i not in production:
                out.append(f"src/{f}: includes the test support src/{i}")
            if not in_machine and f != "main.cpp" and i.startswith("machine/"):
                out.append(f"src/{f}: includes src/{i}; only src/main.cpp and tests pick a machine")
            if in_machine and not i.startswith(("console/ports/", "machine/")):
                out.append(f"src/{f}: a machine includes src/{i}; it sees console/ports/, machine/")
            if f.startswith(RELAY) and i.startswith(SHADOW):
                out.append(f"src/{f}: the relay includes the shadow's src/{i}")
            if folder(i) != folder(f):
                graph.setdefault(folder(f), set()).add(folder(i))
    out += cycles(graph)

    reached = set()
    todo = ["main.cpp"] + [f for f in production if folder(f) == "src/machine/virtual"]
    while todo:
        f = todo.pop()
        if f in reached or f not in production:
            continue
        reached.add(f)
        todo += includes[f]
        if f.endswith(".h"):
            todo.append(f[:-2] + ".cpp")
    for f in sorted(production - reached):
        out.append(
            f"src/{f}: nothing production reaches it: test support or dead code beside production files"
        )
    for f in sorted(production):
        if f.endswith(".cpp") and f != "main.cpp" and DEFINES_MAIN.search(files[f]):
            out.append(f"src/{f}: defines main(): a program beside production files")
    return out


def self_test():
    good = {
        "main.cpp": '#include "control/app.h"\n#include "machine/terminal/term.h"\nint main() {}\n',
        "control/app.h": '#include "console/ports/port.h"\n',
        "control/app.cpp": '#include "control/app.h"\n',
        "control/app_test.cpp": '#include "machine/virtual/pc.h"\nint main() {}\n',
        "control/testing/helper.h": '#include "machine/virtual/pc.h"\n',
        "console/ports/port.h": "",
        "machine/terminal/term.h": '#include "console/ports/port.h"\n',
        "machine/terminal/term.cpp": '#include "term.h"\n',
        "machine/virtual/pc.h": '#include "console/ports/port.h"\n',
    }
    CONTROL = '#include "control/app.h"\n'
    cases = [
        ("", {}),
        ("folder cycle: src/control -> src/console/ports", {"console/ports/port.h": CONTROL}),
        ("only src/main.cpp", {"control/app.cpp": '#include "machine/terminal/term.h"\n'}),
        ("a machine includes src/control/app.h", {"machine/terminal/term.cpp": CONTROL}),
        ("test support src/control/testing", {"control/app.cpp": '#include "control/testing/helper.h"'}),
        ("src/control/stray.h: nothing production", {"control/stray.h": ""}),
        (
            "the relay includes the shadow's",
            {
                "machine/terminal/relay/relay.cpp": '#include "machine/terminal/shadow/parser.h"\n',
                "machine/terminal/shadow/parser.h": "",
                "machine/terminal/term.cpp": '#include "term.h"\n#include "relay/relay.cpp"\n',
            },
        ),
        ("src/control/tool.cpp: defines main()", {"control/tool.cpp": "int main() {}\n"}),
    ]
    failed = 0
    for expected, changes in cases:
        with tempfile.TemporaryDirectory() as root:
            src = pathlib.Path(root, "src")
            for name, text in {**good, **changes}.items():
                pathlib.Path(src, name).parent.mkdir(parents=True, exist_ok=True)
                pathlib.Path(src, name).write_text(text)
            found = faults(src)
        if (not expected and found) or (expected and not any(expected in line for line in found)):
            failed += 1
            print(f"self-test: expected {expected or 'no fault'!r}, found {found}")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    checkout = pathlib.Path(__file__).resolve().parent.parent
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else checkout
    found = faults(root / "src")
    print("\n".join(found) or "structure: ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
