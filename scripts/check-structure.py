#!/usr/bin/env python3
"""Checks that the sources under src/ keep the shape the README's Layout states.

Each folder under src/ is one library, and the program's folders link as one
chain, so that a folder sees only the layers below it. The program reaches a
machine only through console/ports, so that the same code runs on the virtual
PC and on Linux, and a machine sees nothing of the program nor of another
machine. In the terminal machine the shadow process parses what the shell
writes, where a fault cannot reach the user; the relay, which holds the
user's shell and terminal, passes the shell's bytes on and never parses them.
Test support and benchmark programs live in testing/ folders and bench/,
because anything left beside production files is built into a library that
ships.

Production files are the .h and .cpp files under src/ that are not *_test.cpp
and not under a testing/ folder; a production folder is one that holds some.
One line is printed per fault, and the exit status is 1 if there is any, for:
  - a production folder that is neither in the chain (CHAIN below, the
    program's folders from the top down) nor a machine's (under machine/);
  - a file of the chain that includes a folder above its own in the chain;
  - a cycle in the include graph between the folders of production files;
  - a production file outside src/machine/, other than src/main.cpp, that
    includes a header under machine/;
  - a machine's production file that includes anything under src/ other than
    console/ports/ and its own machine's headers;
  - a production file that includes test support;
  - a production file outside the shadow (machine/terminal/shadow/) that
    includes one of its headers other than its serve entry point (SERVE):
    the rest of the machine speaks to the shadow through wire/'s messages;
  - a file of the relay's code (RELAY_CODE) whose includes reach, directly
    or through other headers, any of the shadow's headers; the machine's own
    files may reach the serve entry point, to start the shadow with it, and
    the relay's folder not even that, as it is handed the entry point;
  - a production folder that no add_library() or add_executable() of its
    CMakeLists.txt builds;
  - an include of another folder's header whose library the including
    folder's does not link, directly or through the libraries it links;
  - a library that links one of the tree's libraries directly although no
    file of its folder includes that library's folder: the link lines are the
    architecture, and one without an include claims a dependency that is not
    there;
  - a folder of .h or .cpp files under src/ (src/ itself aside) that the
    README's Layout does not give a line, or a line there for a folder
    under src/ that is not there: the Layout is the map a newcomer reads;
  - a production file that nothing production reaches: the roots are
    src/main.cpp and the files of src/machine/virtual/ (the virtual PC is the
    machine the tests pick), and reaching a header reaches the .cpp beside it;
  - a production .cpp other than src/main.cpp that defines main().

Usage: check-structure.py [ROOT]    ROOT holds src/; by default this checkout
       check-structure.py --self-test
"""
import argparse
import pathlib
import posixpath
import re
import sys
import tempfile

# The program's folders, from the top down, as src/CMakeLists.txt links them;
# "" is src/ itself, where main.cpp is.
CHAIN = ["", "control", "pages", "menu", "state", "console", "console/ports"]
MACHINES = "machine/"
TERMINAL = "machine/terminal/"
RELAY = "machine/terminal/relay/"
SHADOW = "machine/terminal/shadow/"
SERVE = "machine/terminal/shadow/shadow_server.h"
# Where the relay's code lives: its folder, and the machine's own files, which
# join the relay to the ports.
RELAY_CODE = (RELAY, "machine/terminal/terminal_machine.")

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
DEFINES_MAIN = re.compile(r"^\s*(?:int|auto)\s+main\s*\(", re.M)
BUILDS = re.compile(r"^\s*add_(?:library|executable)\(\s*([\w-]+)", re.M)
LINKS = re.compile(r"^\s*target_link_libraries\(\s*([\w-]+)([^)]*)\)", re.M)
LINK_KINDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def is_production(path):
    return not path.endswith("_test.cpp") and "testing" not in path.split("/")[:-1]


def folder_of(path):
    return posixpath.dirname(path)


def shown(folder):
    return posixpath.join("src", folder).rstrip("/")


def machine_of(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "machine" and len(parts) > 2 else None


def cycles(graph):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for next_node in sorted(graph.get(node, ())):
            if state.get(next_node) == "open":
                loop = stack[stack.index(next_node) :] + [next_node]
                found.append("folder cycle: " + " -> ".join(shown(n) for n in loop))
            elif next_node not in state:
                visit(next_node)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def read_tree(src):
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
    return files, production, includes


def read_libraries(src, folders):
    """Each production folder's libraries, and each library's direct links."""
    built, links = {}, {}
    for folder in folders:
        cmake = src / folder / "CMakeLists.txt"
        text = cmake.read_text() if cmake.is_file() else ""
        built[folder] = set(BUILDS.findall(text))
        for name, items in LINKS.findall(text):
            if name in built[folder]:
                links.setdefault(name, set()).update(
                    i for i in items.split() if i not in LINK_KINDS and not i.startswith("$")
                )
    return built, links


def layer_faults(production, includes):
    out, graph = [], {}
    rank = {folder: n for n, folder in enumerate(CHAIN)}
    chain = " → ".join(c or "main" for c in CHAIN)
    for folder in sorted({folder_of(f) for f in production}):
        if folder not in rank and not folder.startswith(MACHINES):
            out.append(f"{shown(folder)}: a folder the chain {chain} does not name")
    for f in sorted(production):
        machine = machine_of(f)
        for i in includes[f]:
            if i not in production:
                out.append(f"src/{f}: includes the test support src/{i}")
            if machine is None and f != "main.cpp" and i.startswith(MACHINES):
                out.append(f"src/{f}: includes src/{i}; only src/main.cpp and tests pick a machine")
            if machine and not i.startswith(("console/ports/", MACHINES)):
                out.append(f"src/{f}: a machine includes src/{i}; it sees console/ports/, machine/")
            if machine and machine_of(i) not in (None, machine):
                out.append(f"src/{f}: a machine includes another machine's src/{i}")
            mine, theirs = rank.get(folder_of(f)), rank.get(folder_of(i))
            if mine is not None and theirs is not None and theirs < mine:
                out.append(f"src/{f}: includes src/{i}, above it in the chain {chain}")
            if folder_of(i) != folder_of(f):
                graph.setdefault(folder_of(f), set()).add(folder_of(i))
    return out + cycles(graph)


def shadow_faults(production, includes):
    out = []
    for f in sorted(production):
        if f.startswith(SHADOW):
            continue
        for i in includes[f]:
            if i.startswith(SHADOW) and i != SERVE:
                out.append(
                    f"src/{f}: includes the shadow's src/{i}; outside the shadow only its serve "
                    f"entry point src/{SERVE} is, and the rest goes through wire/"
                )

    # What a file of the relay's code reaches through its includes, stopping
    # at the shadow's headers: the first one a path meets is what it reaches.
    def reached(start):
        seen, todo, found = set(), list(includes[start]), set()
        while todo:
            i = todo.pop()
            if i in seen:
                continue
            seen.add(i)
            if i.startswith(SHADOW):
                found.add(i)
            elif i in includes:
                todo += includes[i]
        return found

    for f in sorted(production):
        if not f.startswith(RELAY_CODE):
            continue
        for i in sorted(reached(f)):
            if i != SERVE or f.startswith(RELAY):
                out.append(
                    f"src/{f}: the relay's code reaches the shadow's src/{i}; the relay passes "
                    "the shell's bytes on and never parses them"
                )
    return out


def link_faults(src, production, includes):
    folders = sorted({folder_of(f) for f in production})
    built, links = read_libraries(src, folders)
    folder_of_library = {lib: folder for folder, libs in built.items() for lib in libs}

    def linked(lib, seen=None):
        seen = set() if seen is None else seen
        for next_lib in links.get(lib, ()):
            if next_lib in folder_of_library and next_lib not in seen:
                seen.add(next_lib)
                linked(next_lib, seen)
        return seen

    out = []
    for folder in folders:
        if not built[folder]:
            out.append(f"{shown(folder)}: no add_library() in its CMakeLists.txt builds it")
    included = {}
    for f in sorted(production):
        for i in includes[f]:
            if folder_of(i) == folder_of(f) or i not in production:
                continue
            included.setdefault(folder_of(f), set()).add(folder_of(i))
            libs = built.get(folder_of(f), set())
            wanted = built.get(folder_of(i), set())
            if libs and wanted and not any(wanted & linked(lib) for lib in libs):
                out.append(
                    f"src/{f}: includes src/{i}, but {', '.join(sorted(libs))} links no "
                    f"{', '.join(sorted(wanted))}"
                )
    for folder in folders:
        for lib in sorted(built[folder]):
            for target in sorted(links.get(lib, ())):
                there = folder_of_library.get(target)
                if there is not None and there not in included.get(folder, set()):
                    out.append(
                        f"{lib} links {target}, but nothing in {shown(folder)} includes "
                        f"{shown(there)}"
                    )
    return out


def layout_faults(src, files):
    """The README's Layout block against the folders under src/.

    An entry is a line whose first word, at most a few blanks in, ends in a
    slash; one indented under another is its sub-folder. Longer indents are
    the entries' descriptions running on."""
    readme = src.parent / "README.md"
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", readme.read_text(), re.M | re.S)
    block = section and re.search(r"^```\n(.*?)^```", section.group(1), re.M | re.S)
    if not block:
        return ["README.md: no Layout section with the folders in a ``` block"]
    named, parents = set(), []
    for line in block.group(1).splitlines():
        entry = re.match(r"( {0,8})(\S+/)(?:\s|$)", line)
        if not entry:
            continue
        indent, name = len(entry.group(1)), entry.group(2)
        while parents and parents[-1][0] >= indent:
            parents.pop()
        path = (parents[-1][1] if parents else "") + name
        parents.append((indent, path))
        named.add(path.rstrip("/"))
    held = {shown(folder_of(f)) for f in files if folder_of(f)}
    out = [f"{folder}: the README's Layout gives it no line" for folder in sorted(held - named)]
    for folder in sorted(n for n in named - held if n.startswith("src/")):
        if not (src.parent / folder).is_dir():
            out.append(f"README.md: the Layout names {folder}/, which is not there")
    return out


def faults(src):
    files, production, includes = read_tree(src)
    out = layer_faults(production, includes)
    out += shadow_faults(production, includes)
    out += link_faults(src, production, includes)
    out += layout_faults(src, files)

    reached = set()
    todo = ["main.cpp"] + [f for f in production if folder_of(f) == "machine/virtual"]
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


# A tree that keeps every rule: the chain's top and bottom, both machines, and
# the terminal machine's relay, wire and shadow. Names are relative to src/;
# "../" is the checkout.
README = """# A tree
## Layout
Words.
```
src/main.cpp          picks a machine
src/control/          the program
  testing/            its test support
src/console/ports/    the ports
src/machine/terminal/ a machine
  relay/              its relay, whose words run on
                      relay/ to the next line
  shadow/             its shadow
  wire/               between them
src/machine/virtual/  another machine
fuzz/                 outside src/
```
## After
"""
GOOD = {
    "../README.md": README,
    "CMakeLists.txt": "add_executable(zcg main.cpp)\n"
    "target_link_libraries(zcg PRIVATE zcg_control zcg_terminal)\n",
    "main.cpp": '#include "control/app.h"\n#include "machine/terminal/term.h"\nint main() {}\n',
    "control/CMakeLists.txt": "add_library(zcg_control app.cpp)\n"
    "target_link_libraries(zcg_control PUBLIC zcg_ports)\n",
    "control/app.h": '#include "console/ports/port.h"\n',
    "control/app.cpp": '#include "control/app.h"\n',
    "control/app_test.cpp": '#include "machine/virtual/pc.h"\nint main() {}\n',
    "control/testing/helper.h": '#include "machine/virtual/pc.h"\n',
    "console/ports/CMakeLists.txt": "add_library(zcg_ports INTERFACE)\n",
    "console/ports/port.h": "",
    "machine/terminal/CMakeLists.txt": "add_library(zcg_terminal term.cpp)\n"
    "target_link_libraries(zcg_terminal PUBLIC zcg_relay zcg_shadow)\n",
    "machine/terminal/term.h": '#include "console/ports/port.h"\n',
    "machine/terminal/term.cpp": '#include "term.h"\n#include "relay/relay.h"\n'
    '#include "shadow/shadow_server.h"\n',
    "machine/terminal/relay/CMakeLists.txt": "add_library(zcg_relay relay.cpp)\n"
    "target_link_libraries(zcg_relay PUBLIC zcg_wire ${ZCG_SECCOMP_STATIC})\n",
    "machine/terminal/relay/relay.h": '#include "machine/terminal/wire/messages.h"\n',
    "machine/terminal/relay/relay.cpp": '#include "relay.h"\n',
    "machine/terminal/wire/CMakeLists.txt": "add_library(zcg_wire INTERFACE)\n"
    "target_link_libraries(zcg_wire INTERFACE zcg_ports)\n",
    "machine/terminal/wire/messages.h": '#include "console/ports/port.h"\n',
    "machine/terminal/shadow/CMakeLists.txt": "add_library(zcg_shadow\n  parser.cpp shadow_server.cpp)\n"
    "target_link_libraries(zcg_shadow\n  PUBLIC zcg_wire)\n",
    "machine/terminal/shadow/shadow_server.h": '#include "machine/terminal/wire/messages.h"\n',
    "machine/terminal/shadow/shadow_server.cpp": '#include "shadow_server.h"\n#include "parser.h"\n',
    "machine/terminal/shadow/parser.h": "",
    "machine/terminal/shadow/parser.cpp": '#include "parser.h"\n',
    "machine/virtual/CMakeLists.txt": "add_library(zcg_vpc pc.cpp)\n"
    "target_link_libraries(zcg_vpc PUBLIC zcg_ports)\n",
    "machine/virtual/pc.h": '#include "console/ports/port.h"\n',
    "machine/virtual/pc.cpp": '#include "pc.h"\n',
}

CONTROL = '#include "control/app.h"\n'
PARSER = '#include "machine/terminal/shadow/parser.h"\n'
SERVER = '#include "machine/terminal/shadow/shadow_server.h"\n'
# Each case: what must be among the faults found, and how the good tree is
# changed to show it.
CASES = [
    ("", {}),
    ("folder cycle: src/control -> src/console/ports", {"console/ports/port.h": CONTROL}),
    ("only src/main.cpp", {"control/app.cpp": '#include "machine/terminal/term.h"\n'}),
    ("a machine includes src/control/app.h", {"machine/terminal/term.cpp": CONTROL}),
    ("test support src/control/testing", {"control/app.cpp": '#include "control/testing/helper.h"'}),
    ("src/control/stray.h: nothing production", {"control/stray.h": ""}),
    ("src/control/tool.cpp: defines main()", {"control/tool.cpp": "int main() {}\n"}),
    # The chain: a lower layer that reaches up, and a folder it leaves out.
    (
        "src/state/globals.cpp: includes src/pages/page.h, above it in the chain",
        {
            "pages/CMakeLists.txt": "add_library(zcg_pages page.cpp)\n",
            "pages/page.h": "",
            "pages/page.cpp": '#include "pages/page.h"\n',
            "state/CMakeLists.txt": "add_library(zcg_state globals.cpp)\n"
            "target_link_libraries(zcg_state PUBLIC zcg_pages)\n",
            "state/globals.cpp": '#include "pages/page.h"\n',
            "control/app.cpp": '#include "control/app.h"\n#include "state/globals.cpp"\n',
        },
    ),
    (
        "src/extras: a folder the chain",
        {
            "extras/CMakeLists.txt": "add_library(zcg_extras extra.cpp)\n",
            "extras/extra.h": "",
            "extras/extra.cpp": '#include "extras/extra.h"\n',
            "main.cpp": GOOD["main.cpp"] + '#include "extras/extra.h"\n',
        },
    ),
    # A machine that includes another.
    (
        "src/machine/virtual/pc.cpp: a machine includes another machine's src/machine/terminal",
        {"machine/virtual/pc.cpp": '#include "pc.h"\n#include "machine/terminal/term.h"\n'},
    ),
    # Outside the shadow only its serve entry point is included.
    (
        "src/machine/terminal/term.cpp: includes the shadow's src/machine/terminal/shadow/parser.h",
        {"machine/terminal/term.cpp": GOOD["machine/terminal/term.cpp"] + PARSER},
    ),
    # The relay's code reaches the shadow: its folder even the entry point,
    # and the machine's files its parser through a header of another folder.
    (
        "src/machine/terminal/relay/relay.cpp: the relay's code reaches the shadow's "
        "src/machine/terminal/shadow/shadow_server.h",
        {"machine/terminal/relay/relay.cpp": '#include "relay.h"\n' + SERVER},
    ),
    (
        "src/machine/terminal/terminal_machine.cpp: the relay's code reaches the shadow's "
        "src/machine/terminal/shadow/parser.h",
        {
            "machine/terminal/wire/messages.h": PARSER,
            "machine/terminal/terminal_machine.cpp": '#include "machine/terminal/wire/messages.h"\n',
            "machine/terminal/term.cpp": GOOD["machine/terminal/term.cpp"]
            + '#include "terminal_machine.cpp"\n',
        },
    ),
    # The README's Layout: a folder it leaves out, and one it names that is gone.
    (
        "src/machine/terminal/relay/sub: the README's Layout gives it no line",
        {
            "machine/terminal/relay/sub/more.h": "",
            "machine/terminal/relay/relay.cpp": '#include "relay.h"\n#include "sub/more.h"\n',
        },
    ),
    (
        "README.md: the Layout names src/machine/terminal/shadow/gone/, which is not there",
        {"../README.md": README.replace("its shadow\n", "its shadow\n    gone/             moved\n")},
    ),
    # Includes and link lines.
    (
        "src/machine/terminal/wire: no add_library()",
        {"machine/terminal/wire/CMakeLists.txt": ""},
    ),
    (
        "src/machine/terminal/relay/relay.cpp: includes src/machine/virtual/pc.h, but zcg_relay "
        "links no zcg_vpc",
        {
            "machine/terminal/relay/relay.cpp": '#include "relay.h"\n#include "machine/virtual/pc.h"\n',
        },
    ),
    (
        "zcg_relay links zcg_shadow, but nothing in src/machine/terminal/relay includes "
        "src/machine/terminal/shadow",
        {
            "machine/terminal/relay/CMakeLists.txt": "add_library(zcg_relay relay.cpp)\n"
            "target_link_libraries(zcg_relay PUBLIC zcg_wire zcg_shadow)\n",
        },
    ),
]


def self_test():
    failed = 0
    for expected, changes in CASES:
        with tempfile.TemporaryDirectory() as root:
            src = pathlib.Path(root, "src")
            for name, text in {**GOOD, **changes}.items():
                pathlib.Path(src, name).parent.mkdir(parents=True, exist_ok=True)
                pathlib.Path(src, name).write_text(text)
            found = faults(src)
        if (not expected and found) or (expected and not any(expected in line for line in found)):
            failed += 1
            print(f"self-test: expected {expected or 'no fault'!r}, found {found}")
    print(f"self-test: {len(CASES) - failed} of {len(CASES)} cases as expected")
    return 1 if failed else 0


def main():
    checkout = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(
        description="Checks that the sources under src/ keep the shape the README's Layout states.",
        epilog="One line is printed per fault, and the exit status is 1 if there is any.")
    parser.add_argument("root", nargs="?", type=pathlib.Path, default=checkout, metavar="ROOT",
                        help="the folder that holds src/ and README.md; by default this checkout")
    parser.add_argument("--self-test", action="store_true",
                        help="check the checks against the cases of this script instead")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    root = args.root
    # A mistyped folder would otherwise end in a traceback.
    if not (root / "src").is_dir() or not (root / "README.md").is_file():
        parser.error(f"{root} holds no src/ and README.md")
    found = faults(root / "src")
    print("\n".join(found) or "structure: ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
