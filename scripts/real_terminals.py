#!/usr/bin/env python3
"""Runs ZCG in real terminals and resizes them around the pop-up.

Each case is run twice in the same terminal from a fresh start: once plain
(the same typing and the same resizes, no pop-up) and once with the pop-up.
The plain run says where the terminal's cursor really is at each step and
what the screen must look like; the pop-up run is checked against it:

- while the menu is up, its 80 x 25 window must fit the screen and hold the
  cursor the plain run shows at that step, and nothing of the menu's colours
  may stand outside its box;
- after Quit, and again after the next command, the screen (the pixels of an
  X terminal; the text, attributes and cursor of a tmux pane) must be the
  plain run's.

The X terminals run under Xvfb, one display each, with a fixed font, size
and colours and a cursor of a colour nothing else uses, so that the cursor
can be found in a screenshot. Nothing waits a fixed time where it can look
instead: the shell counts its prompts in a file, and the screen is read
until it stops changing.

This is a manual check: it prints one line per case and exits non-zero when
any case fails, keeping the failing screens in the folder it names.
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

# Where the menu draws inside its 80 x 25 window (0-based column and row):
# the box, and one cell of each colour the menu uses.
WINDOW = (80, 25)
BOX = (30, 9, 15, 8)  # column, row, width, height
PROBES = {"box": (31, 10), "highlight": (31, 12), "credit": (22, 23)}
ITEM_ROWS = (12, 13, 14, 15)  # ASCII Chart, Number Conv, EGA Colors, Quit
EGA_ITEM, QUIT_ITEM = 2, 3
CREDIT_ROWS = (23, 24)

# A cursor colour no page, prompt or fill uses, so that a screenshot shows
# the cursor's cell.
CURSOR_RGB = (0x00, 0xFF, 0x7F)
FOREGROUND, BACKGROUND = "#000000", "#ffffff"

# The screen counts as still once it has shown the same for this long: long
# enough for a shell's redraw after a size change to have come.
SETTLE_SECONDS = 0.3
LOOK_GAP = 0.06
TIMEOUT = 10.0


class CheckError(Exception):
    """Something the terminal never showed; ends the case as a failure."""


@dataclasses.dataclass
class Frame:
    """One look at a terminal: what the comparisons and the menu search use.

    `bg` holds a comparable background key per cell, `cursor` the cursor's
    cell (column, row, 0-based) or None when it is not shown, and `key`
    everything that must be equal for two looks to show the same screen.
    """

    cols: int
    rows: int
    bg: list[list[object]]
    cursor: tuple[int, int] | None
    key: object
    detail: object = None

    def same(self, other: Frame | None) -> bool:
        return other is not None and self.key == other.key


# The terminals are checked side by side; their lines and display numbers
# are taken one at a time.
LOCK = threading.Lock()


def run(*argv: str, env: dict | None = None, check: bool = True) -> str:
    done = subprocess.run(argv, capture_output=True, env=env, check=False)
    if check and done.returncode != 0:
        raise CheckError(f"{' '.join(argv[:3])}: {done.stderr.decode(errors='replace').strip()}")
    return done.stdout.decode("utf-8", errors="replace")


# --- The terminals -----------------------------------------------------------


class Terminal:
    """A terminal the check can start, type into, resize and read back."""

    name = ""

    def setup(self, work: Path) -> None:
        self.work = work

    def teardown(self) -> None:
        pass

    def start(self, cols: int, rows: int, command: Path) -> None:
        raise NotImplementedError

    def stop(self) -> None:
        raise NotImplementedError

    def type_line(self, text: str) -> None:
        raise NotImplementedError

    def keys(self, *names: str) -> None:
        """Presses keys by the names hot, down, enter and escape."""
        raise NotImplementedError

    def resize(self, cols: int, rows: int) -> None:
        raise NotImplementedError

    def look(self) -> Frame:
        raise NotImplementedError

    def save_pair(self, popup: Frame, plain: Frame, stem: Path) -> None:
        """Keeps the pop-up run's screen beside the plain run's."""
        raise NotImplementedError

    def differences(self, got: Frame, want: Frame) -> str:
        raise NotImplementedError


class Tmux(Terminal):
    """A tmux pane: one window, one pane, resized by resize-window."""

    name = "tmux"
    KEYS = {"hot": "M-p", "down": "Down", "enter": "Enter", "escape": "Escape"}

    def setup(self, work: Path) -> None:
        super().setup(work)
        self.runs = 0
        self.config = work / "tmux.conf"
        self.config.write_text(
            "set -g default-terminal tmux-256color\n"
            "set -g history-limit 2000\n"
            "set -g status off\n"
            "set -sg escape-time 0\n"
        )

    def tmux(self, *args: str, check: bool = True) -> str:
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": str(self.work),
               "TERM": "xterm-256color"}
        return run("tmux", "-L", self.socket, "-f", str(self.config), *args, env=env, check=check)

    def start(self, cols: int, rows: int, command: Path) -> None:
        # A server of its own for every run: a new one never meets the last
        # one shutting down.
        self.runs += 1
        self.socket = f"realterm-{os.getpid()}-{self.runs}"
        self.pane = self.tmux("new-session", "-d", "-P", "-F", "#{pane_id}", "-x", str(cols),
                              "-y", str(rows), str(command)).strip()
        self.tmux("set-option", "-g", "remain-on-exit", "on")

    def stop(self) -> None:
        path = self.tmux("display-message", "-p", "#{socket_path}", check=False).strip()
        self.tmux("kill-server", check=False)
        if path:
            Path(path).unlink(missing_ok=True)

    def type_line(self, text: str) -> None:
        self.tmux("send-keys", "-t", self.pane, "-l", text)
        self.tmux("send-keys", "-t", self.pane, "Enter")

    def keys(self, *names: str) -> None:
        for name in names:
            self.tmux("send-keys", "-t", self.pane, self.KEYS[name])

    def resize(self, cols: int, rows: int) -> None:
        self.tmux("resize-window", "-t", self.pane, "-x", str(cols), "-y", str(rows))

    def look(self) -> Frame:
        info = self.tmux("display-message", "-p", "-t", self.pane,
                         "#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} #{cursor_flag}").split()
        cols, rows, cx, cy, shown = (int(v) for v in info)
        screen = self.tmux("capture-pane", "-p", "-e", "-t", self.pane).split("\n")[:rows]
        history = self.tmux("capture-pane", "-p", "-e", "-t", self.pane, "-S", "-", "-E", "-1")
        cursor = (cx, cy) if shown else None
        bg = tmux_backgrounds(screen, cols)
        bg += [[None] * cols for _ in range(rows - len(bg))]
        return Frame(cols, rows, bg, cursor, (cols, rows, cx, cy, shown, tuple(screen), history),
                     detail={"screen": screen, "history": history, "at": (cx, cy)})

    def save_pair(self, popup: Frame, plain: Frame, stem: Path) -> None:
        for frame, side in ((popup, "popup"), (plain, "plain")):
            self.save(frame, Path(f"{stem}-{side}.txt"))

    def save(self, frame: Frame, path: Path) -> None:
        lines = [f"size {frame.cols}x{frame.rows}, cursor {frame.detail['at']}"
                 f"{'' if frame.cursor else ' (hidden)'}", "--- screen ---"]
        lines += [line.replace("\x1b", "^[") for line in frame.detail["screen"]]
        lines += ["--- history ---", frame.detail["history"].replace("\x1b", "^[")]
        path.write_text("\n".join(lines) + "\n")

    def differences(self, got: Frame, want: Frame) -> str:
        if (got.cols, got.rows) != (want.cols, want.rows):
            return f"size {got.cols}x{got.rows}, not {want.cols}x{want.rows}"
        said = []
        rows = [i for i, (a, b) in enumerate(zip(got.detail["screen"], want.detail["screen"])) if a != b]
        if rows:
            said.append(f"{len(rows)} rows differ ({span(rows)})")
        if got.detail["at"] != want.detail["at"] or bool(got.cursor) != bool(want.cursor):
            said.append(f"cursor at {show_cell(got.detail['at'])}, not {show_cell(want.detail['at'])}")
        if got.detail["history"] != want.detail["history"]:
            a, b = got.detail["history"].split("\n"), want.detail["history"].split("\n")
            said.append(f"scrollback {len(a)} lines, not {len(b)}" if len(a) != len(b)
                        else "scrollback differs")
        return "; ".join(said) or "the screen differs"


class TmuxSplit(Tmux):
    """A tmux pane beside one pane and above another, resized by
    resize-pane: the other panes give way or take the room."""

    name = "tmux-split"
    WHOLE = (200, 70)

    def start(self, cols: int, rows: int, command: Path) -> None:
        self.runs += 1
        self.socket = f"realterm-{os.getpid()}-split-{self.runs}"
        # The pane gets its size before the program does, so that ZCG starts
        # at the case's size as it does in the other terminals.
        self.pane = self.tmux("new-session", "-d", "-P", "-F", "#{pane_id}", "-x",
                              str(self.WHOLE[0]), "-y", str(self.WHOLE[1]), "cat").strip()
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("split-window", "-d", "-h", "-t", self.pane, "cat")
        self.tmux("split-window", "-d", "-v", "-t", self.pane, "cat")
        self.resize(cols, rows)
        self.tmux("respawn-pane", "-k", "-t", self.pane, str(command))

    def resize(self, cols: int, rows: int) -> None:
        self.tmux("resize-pane", "-t", self.pane, "-x", str(cols), "-y", str(rows))


def tmux_backgrounds(screen: list[str], cols: int) -> list[list[object]]:
    """Each cell's background in rows of `capture-pane -e`: None for the
    default, else the SGR form that set it. The pen runs on from one row to
    the next, as tmux writes only what changes."""
    grid, colour = [], None
    for line in screen:
        row, i = [], 0
        while i < len(line):
            if line.startswith("\x1b[", i):
                end = i + 2
                while end < len(line) and not ("\x40" <= line[end] <= "\x7e"):
                    end += 1
                if end < len(line) and line[end] == "m":
                    colour = sgr_background(line[i + 2:end], colour)
                i = end + 1
                continue
            ch = line[i]
            i += 1
            if not unicodedata.combining(ch):
                row.extend([colour] * (2 if unicodedata.east_asian_width(ch) in "WF" else 1))
        # tmux leaves out only blanks in the default colours at a row's end.
        grid.append((row + [None] * cols)[:cols])
    return grid


def sgr_background(params: str, colour: object) -> object:
    parts = [p.split(":") for p in params.split(";")] if params else [["0"]]
    i = 0
    while i < len(parts):
        head = parts[i][0] or "0"
        if head == "0" or head == "49":
            colour = None
        elif head in ("48", "38", "58"):
            if len(parts[i]) > 1:  # colon form: all in one parameter
                value = ":".join(parts[i])
            else:
                take = 3 if i + 1 < len(parts) and parts[i + 1][0] == "5" else 5
                value = ";".join(p[0] for p in parts[i:i + take])
                i += take - 1
            if head == "48":
                colour = value
        elif head.isdigit() and (40 <= int(head) <= 47 or 100 <= int(head) <= 107):
            colour = head
        i += 1
    return colour


class XTerminal(Terminal):
    """An X terminal alone on its own Xvfb display, read back by xwd."""

    pad = 0  # pixels the window adds around the cells, in all
    origin = (0, 0)  # the first cell's top-left pixel

    def setup(self, work: Path) -> None:
        super().setup(work)
        self.proc = None
        self.display = free_display()
        self.xvfb = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"DISPLAY": self.display, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8",
                    "HOME": str(work / "home"), "XDG_CONFIG_HOME": str(work / "home" / ".config")}
        (work / "home" / ".config").mkdir(parents=True, exist_ok=True)
        until(lambda: run("xdpyinfo", env=self.env, check=False) != "", "Xvfb to start")

    def teardown(self) -> None:
        self.stop()
        self.xvfb.terminate()
        self.xvfb.wait()

    def x(self, *args: str, check: bool = True) -> str:
        return run(*args, env=self.env, check=check)

    def command_line(self, cols: int, rows: int, command: Path) -> list[str]:
        raise NotImplementedError

    def start(self, cols: int, rows: int, command: Path) -> None:
        self.proc = subprocess.Popen(self.command_line(cols, rows, command), env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = until(lambda: self.x("xdotool", "search", "--maxdepth", "1", "--onlyvisible",
                                     "--pid", str(self.proc.pid), check=False).split(),
                      f"the {self.name} window")
        self.window = found[0]
        size = self.window_size()
        self.cell = ((size[0] - self.pad) // cols, (size[1] - self.pad) // rows)
        if (self.cell[0] * cols + self.pad, self.cell[1] * rows + self.pad) != size:
            raise CheckError(f"{self.name}: window {size} is not {cols}x{rows} cells")
        self.x("xdotool", "windowfocus", self.window)

    def stop(self) -> None:
        if self.proc is not None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.proc = None

    def window_size(self) -> tuple[int, int]:
        info = self.x("xwininfo", "-id", self.window)
        values = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        return int(values["Width"]), int(values["Height"])

    def type_line(self, text: str) -> None:
        self.x("xdotool", "type", "--delay", "3", "--", text)
        self.x("xdotool", "key", "Return")

    KEYS = {"hot": "alt+p", "down": "Down", "enter": "Return", "escape": "Escape"}

    def keys(self, *names: str) -> None:
        self.x("xdotool", "key", "--delay", "20", *(self.KEYS[n] for n in names))

    def resize(self, cols: int, rows: int) -> None:
        want = (cols * self.cell[0] + self.pad, rows * self.cell[1] + self.pad)
        self.x("xdotool", "windowsize", self.window, str(want[0]), str(want[1]))
        until(lambda: self.window_size() == want, f"{self.name} to take {cols}x{rows}")

    def look(self) -> Frame:
        data = subprocess.run(["xwd", "-silent", "-nobdrs", "-id", self.window], capture_output=True,
                              env=self.env, check=False).stdout
        picture = Picture.from_xwd(data)
        cw, ch = self.cell
        cols, rows = (picture.width - self.pad) // cw, (picture.height - self.pad) // ch
        x0, y0 = self.origin
        bg = [[picture.at(x0 + c * cw, y0 + r * ch) for c in range(cols)] for r in range(rows)]
        cursor = picture.find(CURSOR_RGB)
        cell = None if cursor is None else ((cursor[0] - x0) // cw, (cursor[1] - y0) // ch)
        return Frame(cols, rows, bg, cell, (picture.width, picture.height, picture.pixels),
                     detail={"xwd": data, "picture": picture})

    def save_pair(self, popup: Frame, plain: Frame, stem: Path) -> None:
        names = [Path(f"{stem}-{side}.png") for side in ("popup", "plain", "diff")]
        for frame, name in zip((popup, plain), names):
            subprocess.run(["convert", "xwd:-", str(name)], input=frame.detail["xwd"], check=False)
        if (popup.cols, popup.rows) == (plain.cols, plain.rows):
            subprocess.run(["compare", str(names[0]), str(names[1]), str(names[2])],
                           stderr=subprocess.DEVNULL, check=False)

    def differences(self, got: Frame, want: Frame) -> str:
        if (got.cols, got.rows) != (want.cols, want.rows):
            return f"size {got.cols}x{got.rows}, not {want.cols}x{want.rows}"
        a, b = got.detail["picture"], want.detail["picture"]
        cw, ch = self.cell
        x0, y0 = self.origin
        cells = [(c, r) for r in range(got.rows) for c in range(got.cols)
                 if any(a.span(x0 + c * cw, y, cw) != b.span(x0 + c * cw, y, cw)
                        for y in range(y0 + r * ch, y0 + (r + 1) * ch))]
        said = []
        if cells:
            rows = sorted({r for _, r in cells})
            said.append(f"{len(cells)} cells differ in {len(rows)} rows ({span(rows)})")
        if got.cursor != want.cursor:
            said.append(f"cursor at {show_cell(got.cursor)}, not {show_cell(want.cursor)}")
        return "; ".join(said) or "pixels outside the cells differ"


@dataclasses.dataclass
class Picture:
    """A window's pixels as xwd wrote them: 32 bits a pixel, blue first
    (what Xvfb's 24-bit screen gives)."""

    width: int
    height: int
    stride: int
    pixels: bytes

    @staticmethod
    def from_xwd(data: bytes) -> Picture:
        if len(data) < 100:
            raise CheckError("xwd gave no picture")
        head = struct.unpack(">25I", data[:100])
        header_size, width, height = head[0], head[4], head[5]
        byte_order, bits_per_pixel, stride, colours = head[7], head[11], head[12], head[19]
        if bits_per_pixel != 32 or byte_order != 0:
            raise CheckError(f"xwd gave {bits_per_pixel}-bit pixels, byte order {byte_order}")
        start = header_size + colours * 12
        return Picture(width, height, stride, data[start:start + stride * height])

    def at(self, x: int, y: int) -> bytes:
        o = y * self.stride + x * 4
        return self.pixels[o:o + 3]

    def span(self, x: int, y: int, count: int) -> bytes:
        o = y * self.stride + x * 4
        return self.pixels[o:o + count * 4]

    def find(self, rgb: tuple[int, int, int]) -> tuple[int, int] | None:
        """The first pixel of this colour, as (x, y)."""
        want = bytes(reversed(rgb))
        at = self.pixels.find(want)
        while at >= 0 and at % 4:
            at = self.pixels.find(want, at + 1)
        if at < 0:
            return None
        return (at % self.stride) // 4, at // self.stride


class Xterm(XTerminal):
    name = "xterm"
    font = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1"

    def command_line(self, cols: int, rows: int, command: Path) -> list[str]:
        resources = ["XTerm*metaSendsEscape: true", "XTerm*toolBar: false", "XTerm*cursorBlink: false",
                     "XTerm*scrollBar: false", "XTerm*saveLines: 2000", "XTerm*allowWindowOps: false"]
        line = ["xterm", "-b", "0", "-fn", self.font, "-fg", FOREGROUND, "-bg", BACKGROUND,
                "-cr", "#%02x%02x%02x" % CURSOR_RGB, "-geometry", f"{cols}x{rows}+0+0"]
        for resource in resources:
            line += ["-xrm", resource]
        return line + ["-e", str(command)]


class Sakura(XTerminal):
    """sakura, a VTE terminal; VTE keeps a pixel of padding on each side."""

    name = "sakura"
    pad = 2
    origin = (1, 1)

    def start(self, cols: int, rows: int, command: Path) -> None:
        folder = Path(self.env["XDG_CONFIG_HOME"]) / "sakura"
        folder.mkdir(parents=True, exist_ok=True)
        r, g, b = CURSOR_RGB
        (folder / "sakura.conf").write_text(
            "[sakura]\n"
            f"colorset1_fore={FOREGROUND}\ncolorset1_back={BACKGROUND}\n"
            f"colorset1_curs=rgb({r},{g},{b})\nlast_colorset=1\n"
            "font=DejaVu Sans Mono 9\nshow_tab_bar=never\nscroll_lines=2000\n"
            "blinking_cursor=false\ncursor_type=0\nuse_fading=false\n"
            "audible_bell=false\nurgent_bell=false\ncloseexit=true\n"
        )
        super().start(cols, rows, command)

    def command_line(self, cols: int, rows: int, command: Path) -> list[str]:
        return ["sakura", "-c", str(cols), "-r", str(rows), "-x", str(command)]


class Urxvt(XTerminal):
    """rxvt-unicode, with its stock border of two pixels around the cells.
    Alt sends Esc first by its own default (meta8 off)."""

    name = "urxvt"
    pad = 4
    origin = (2, 2)

    def command_line(self, cols: int, rows: int, command: Path) -> list[str]:
        return ["urxvt", "-fn", "xft:DejaVu Sans Mono:size=9", "-fg", FOREGROUND, "-bg", BACKGROUND,
                "-cr", "#%02x%02x%02x" % CURSOR_RGB, "+sb", "-sl", "2000", "+bc", "-b", "2",
                "-geometry", f"{cols}x{rows}+0+0", "-e", str(command)]


class Kitty(XTerminal):
    """kitty, drawn by OpenGL: mesa's software renderer stands in for a
    GPU under Xvfb. It sizes a window a pixel wider and taller than its
    cells."""

    name = "kitty"
    pad = 1

    def setup(self, work: Path) -> None:
        super().setup(work)
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"

    def command_line(self, cols: int, rows: int, command: Path) -> list[str]:
        options = {"font_family": "DejaVu Sans Mono", "font_size": "9", "foreground": FOREGROUND,
                   "background": BACKGROUND, "cursor": "#%02x%02x%02x" % CURSOR_RGB,
                   "cursor_shape": "block", "cursor_blink_interval": "0", "scrollback_lines": "2000",
                   "window_padding_width": "0", "remember_window_size": "no",
                   "initial_window_width": f"{cols}c", "initial_window_height": f"{rows}c",
                   "shell_integration": "disabled", "enable_audio_bell": "no",
                   "confirm_os_window_close": "0", "update_check_interval": "0"}
        line = ["kitty", "--config", "NONE"]
        for key, value in options.items():
            line += ["-o", f"{key}={value}"]
        return line + [str(command)]


TERMINALS = {"xterm": Xterm, "sakura": Sakura, "urxvt": Urxvt, "kitty": Kitty, "tmux": Tmux,
             "tmux-split": TmuxSplit}
PACKAGES = {"xterm": ["xterm"], "sakura": ["sakura", "libvte-2.91-0"], "urxvt": ["rxvt-unicode"],
            "kitty": ["kitty"], "tmux": ["tmux"], "tmux-split": ["tmux"]}


def versions(names: list[str]) -> str:
    said = []
    for name in names:
        found = [run("dpkg-query", "-W", "-f", "${Package} ${Version}", package, check=False)
                 for package in PACKAGES[name]]
        said.append(" with ".join(f for f in found if f) or name)
    return ", ".join(dict.fromkeys(said))


HELD_DISPLAYS: list[Path] = []


def free_display() -> str:
    """A display number no X server uses, held by a file of ours until the
    check ends, so that two terminals of this check never pick the same."""
    with LOCK:
        for number in range(61, 100):
            if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
                continue
            held = Path(tempfile.gettempdir()) / f".realterm-X{number}"
            try:
                held.touch(exist_ok=False)
            except FileExistsError:
                continue
            HELD_DISPLAYS.append(held)
            return f":{number}"
    raise CheckError("no free X display from :61 to :99")


def until(probe, what: str, timeout: float = TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(LOOK_GAP)
    raise CheckError(f"waited {timeout:.0f} s for {what}")


def span(rows: list[int]) -> str:
    rows = [r + 1 for r in rows]
    return f"row {rows[0]}" if len(rows) == 1 else f"rows {rows[0]}-{rows[-1]}"


def show_cell(cell) -> str:
    return "none" if cell is None else f"row {cell[1] + 1} column {cell[0] + 1}"


# --- The menu on the screen --------------------------------------------------


@dataclasses.dataclass
class Menu:
    origin: tuple[int, int]  # the window's top-left cell, as the box places it
    highlight: int | None
    stray_box: int  # cells of the box's colours outside the box
    credits_off: bool  # the credit lines' colour stands outside their rows


def find_menu(frame: Frame, colours: dict) -> Menu | None:
    """Finds the whole box in the menu's colours; None when there is none."""
    own = {colours["box"], colours["highlight"]}
    bx, by, bw, bh = BOX
    found = []
    for y in range(frame.rows - bh + 1):
        for x in range(frame.cols - bw + 1):
            if frame.bg[y][x] != colours["box"]:
                continue
            block = [frame.bg[y + j][x + i] for j in range(bh) for i in range(bw)]
            if all(v in own for v in block) and block.count(colours["box"]) >= bw * bh - (bw - 2):
                found.append((x - bx, y - by))
    if not found:
        return None
    ox, oy = max(found, key=lambda o: credit_cells(frame, o, colours))
    highlight = None
    for index, row in enumerate(ITEM_ROWS):
        y, x = oy + row, ox + PROBES["highlight"][0]
        if 0 <= y < frame.rows and 0 <= x < frame.cols and frame.bg[y][x] == colours["highlight"]:
            highlight = index
    stray, credits_off = 0, False
    credit_seen = colours["credit"] != colours["screen"]
    for y in range(frame.rows):
        for x in range(frame.cols):
            inside = ox + bx <= x < ox + bx + bw and oy + by <= y < oy + by + bh
            if frame.bg[y][x] in own and not inside:
                stray += 1
            elif credit_seen and frame.bg[y][x] == colours["credit"] and y - oy not in CREDIT_ROWS:
                credits_off = True
    return Menu((ox, oy), highlight, stray, credits_off)


def credit_cells(frame: Frame, origin: tuple[int, int], colours: dict) -> int:
    x, y = origin[0] + PROBES["credit"][0], origin[1] + PROBES["credit"][1]
    inside = 0 <= y < frame.rows and 0 <= x < frame.cols
    return int(inside and frame.bg[y][x] == colours["credit"])


def menu_problems(menu: Menu | None, frame: Frame, cursor) -> list[str]:
    if menu is None:
        return ["no whole menu box on the screen"]
    ox, oy = menu.origin
    said = []
    if ox < 0 or oy < 0 or ox + WINDOW[0] > frame.cols or oy + WINDOW[1] > frame.rows:
        said.append(f"window at {show_cell(menu.origin)} does not fit {frame.cols}x{frame.rows}")
    if cursor is not None and not (ox <= cursor[0] < ox + WINDOW[0] and oy <= cursor[1] < oy + WINDOW[1]):
        said.append(f"window at {show_cell(menu.origin)} does not hold the cursor at {show_cell(cursor)}")
    if menu.stray_box:
        said.append(f"{menu.stray_box} cells of the box's colours outside the box")
    if menu.credits_off:
        said.append("the credit lines' colour outside the rows the box puts them on")
    return said


# --- Cases -------------------------------------------------------------------

FILL = "seq 1 60"
WRAPPED = 'clear; printf "%0100d\\n" 0 1 2; echo end'


@dataclasses.dataclass
class Case:
    name: str
    start: tuple[int, int]
    steps: list[tuple]


def asleep(name: str, start, to, fill=FILL, page=False) -> Case:
    steps = [("run", fill), ("resize", *to), ("run", "echo ran"), ("wake",)]
    if page:
        steps.append(("page",))
    return Case(f"asleep, {name}: {size(start)} to {size(to)}", start, steps + [("quit",)])


def awake(name: str, start, to, fill=FILL) -> Case:
    steps = [("run", fill), ("wake",), ("resize", *to), ("menu",), ("quit",)]
    return Case(f"menu up, {name}: {size(start)} to {size(to)}", start, steps)


def size(cells) -> str:
    return f"{cells[0]}x{cells[1]}"


CASES = [
    Case("no resize: 80x25", (80, 25), [("run", FILL), ("wake",), ("page",), ("quit",)]),
    asleep("grow width", (80, 25), (120, 25), fill=f"{FILL}; {WRAPPED}"),
    asleep("grow height", (100, 30), (100, 40)),
    asleep("grow both, EGA page", (80, 25), (100, 30), page=True),
    asleep("grow both, a few commands", (60, 20), (80, 25), fill="echo one; echo two; echo three"),
    asleep("shrink width", (120, 30), (90, 30), fill=f"{FILL}; {WRAPPED}"),
    asleep("shrink height", (100, 40), (100, 28)),
    asleep("shrink both", (120, 40), (90, 28)),
    Case("asleep, widening alone with a wrapped line: 80x25 to 120x40", (80, 25),
         [("run", 'clear; printf "%0100d\\n" 0'), ("resize", 120, 40), ("wake",), ("quit",)]),
    Case("asleep, widening alone with wrapped lines: 80x25 to 120x25", (80, 25),
         [("run", WRAPPED), ("resize", 120, 25), ("wake",), ("quit",)]),
    awake("grow width", (80, 25), (120, 25), fill=f"{FILL}; {WRAPPED}"),
    awake("grow height", (80, 25), (80, 40)),
    awake("grow both", (80, 25), (120, 40)),
    awake("shrink width", (120, 30), (90, 30), fill=f"{FILL}; {WRAPPED}"),
    awake("shrink height", (100, 40), (100, 28)),
    awake("shrink both", (120, 40), (90, 28)),
    awake("shrink below 80x25", (100, 30), (70, 20)),
]


class Run:
    """One start of ZCG in a terminal, driven through a case's steps."""

    def __init__(self, terminal: Terminal, folder: Path):
        self.t = terminal
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        self.prompts = folder / "prompts"
        self.prompts.write_text("")
        self.launcher = folder / "zcg.sh"
        shell = folder / "shell.sh"
        # The shell and ZCG see only what is named here: a known prompt, no
        # start-up files, no history, and readline's defaults.
        shell.write_text(
            "#!/bin/sh\n"
            f"exec env PS1='$ ' PROMPT_COMMAND='printf x >> {self.prompts}' INPUTRC=/dev/null "
            "HISTFILE=/dev/null bash --noprofile --norc -i\n")
        self.launcher.write_text(
            "#!/bin/sh\n"
            f"cd {folder}\n"
            f'exec env -i TERM="$TERM" LANG=C.UTF-8 PATH=/usr/bin:/bin HOME={folder} '
            f"SHELL={shell} {ZCG} \"$@\"\n")
        shell.chmod(0o755)
        self.launcher.chmod(0o755)

    def prompt_count(self) -> int:
        return len(self.prompts.read_text())

    def settle(self, what: str) -> Frame:
        since: list = [None, 0.0]  # the look the screen has shown since when

        def still() -> Frame | None:
            frame, now = self.t.look(), time.monotonic()
            if not frame.same(since[0]):
                since[:] = [frame, now]
            return frame if now - since[1] >= SETTLE_SECONDS else None

        return until(still, f"the screen to settle {what}")

    def start(self, case: Case) -> Frame:
        self.t.start(*case.start, self.launcher)
        until(lambda: self.prompt_count() >= 1, "the first prompt")
        return self.settle("at the first prompt")

    def command(self, text: str) -> Frame:
        before = self.prompt_count()
        self.t.type_line(text)
        until(lambda: self.prompt_count() > before, f"the prompt after {text!r}")
        return self.settle(f"after {text!r}")

    def wait_menu(self, colours: dict) -> tuple[Frame, Menu | None]:
        end = time.monotonic() + 5
        frame = self.settle("for the menu")
        while time.monotonic() < end:
            menu = find_menu(frame, colours)
            if menu is not None and menu.highlight is not None:
                return frame, menu
            time.sleep(LOOK_GAP)
            frame = self.settle("for the menu")
        return frame, find_menu(frame, colours)

    def choose(self, highlight: int, item: int) -> None:
        downs = (item - highlight) % len(ITEM_ROWS)
        self.t.keys(*(["down"] * downs), "enter")


def run_case(terminal: Terminal, case: Case, colours: dict, work: Path, failures: Path,
             tag: str, self_check: bool = False) -> list[str]:
    """What went wrong in the pop-up run, against the plain run; empty when
    the case passes. With `self_check`, a second plain run stands in for the
    pop-up run: it must match the first at every step, or the terminal's own
    behaviour is not repeatable enough to judge the pop-up by."""
    plain = Run(terminal, work / tag / "plain")
    try:
        marks = plain_run(plain, case)
        if self_check:
            again = plain_run(Run(terminal, work / tag / "again"), case)
            return [f"step {i + 1}: {terminal.differences(a, b)}"
                    for i, (a, b) in enumerate(zip(again, marks)) if not a.same(b)]
    except CheckError as error:
        return [f"without the pop-up: {error}"]
    popup = Run(terminal, work / tag / "popup")
    problems: list[str] = []

    def keep(label: str, got: Frame, want: Frame) -> None:
        failures.mkdir(parents=True, exist_ok=True)
        terminal.save_pair(got, want, failures / f"{tag}-{label}")

    try:
        frame = popup.start(case)
        menu, highlight = None, 0
        for index, step in enumerate(case.steps + [("run", "echo after")]):
            kind = step[0]
            if kind == "run":
                frame = popup.command(step[1])
            elif kind == "resize":
                terminal.resize(step[1], step[2])
                frame = popup.settle("after the resize")
            elif kind in ("wake", "menu"):
                if kind == "wake":
                    terminal.keys("hot")
                frame, menu = popup.wait_menu(colours)
                if menu is not None and menu.highlight is not None:
                    highlight = menu.highlight
                below = frame.cols < WINDOW[0] or frame.rows < WINDOW[1]
                said = [] if below and menu is None else menu_problems(menu, frame, marks[index].cursor)
                if said:
                    problems.append(f"{'at the wake' if kind == 'wake' else 'after the resize'}: "
                                    + ", ".join(said))
                    keep(f"step{index}-menu", frame, marks[index])
            elif kind == "page":
                popup.choose(highlight, EGA_ITEM)
                popup.settle("on the EGA page")
                terminal.keys("escape")
                frame, menu = popup.wait_menu(colours)
                highlight = EGA_ITEM
            elif kind == "quit":
                # Below 80 x 25 the pop-up may have given the screen back at
                # once, and keys then would go to the shell: it is taken to be
                # up while anything in the menu's colours shows.
                big = frame.cols >= WINDOW[0] and frame.rows >= WINDOW[1]
                shows = any(v in (colours["box"], colours["highlight"]) for row in frame.bg for v in row)
                if menu is not None or big or shows:
                    popup.choose(highlight, QUIT_ITEM)
                frame = popup.settle("after Quit")
                menu = None
            if kind in ("quit", "run") and index >= len(case.steps) - 1:
                label = "after Quit" if kind == "quit" else "after the next command"
                if not frame.same(marks[index]):
                    problems.append(f"{label}: {terminal.differences(frame, marks[index])}")
                    keep("quit" if kind == "quit" else "next", frame, marks[index])
    except CheckError as error:
        problems.append(str(error))
    finally:
        terminal.stop()
    return problems


def plain_run(plain: Run, case: Case) -> list[Frame | None]:
    """The same typing and resizes without the pop-up: one look per step."""
    marks: list[Frame | None] = []
    try:
        frame = plain.start(case)
        for step in case.steps + [("run", "echo after")]:
            if step[0] == "run":
                frame = plain.command(step[1])
            elif step[0] == "resize":
                plain.t.resize(step[1], step[2])
                frame = plain.settle("after the resize")
            marks.append(frame)
    finally:
        plain.t.stop()
    return marks


def calibrate(terminal: Terminal, work: Path) -> dict:
    """Reads the colours the menu is drawn in, from a wake at 80 x 25 where
    the window is the whole screen."""
    first = Run(terminal, work / "calibration")
    try:
        before = first.start(Case("calibration", WINDOW, []))
        terminal.keys("hot")
        frame = until(lambda: (lambda f: f if not f.same(before) else None)(first.settle("for the menu")),
                      "the menu at 80x25 (does Alt send Esc?)", timeout=5)
        colours = {name: frame.bg[y][x] for name, (x, y) in PROBES.items()}
        colours["screen"] = before.bg[WINDOW[1] - 1][WINDOW[0] - 1]
        if colours["box"] == colours["screen"] or colours["box"] == colours["highlight"]:
            raise CheckError("the menu's colours cannot be told from the screen's")
        return colours
    finally:
        terminal.stop()


def check_terminal(name: str, cases: list[tuple[int, Case]], work: Path, failures: Path,
                   self_check: bool) -> int:
    terminal = TERMINALS[name]()
    folder = work / name
    folder.mkdir(parents=True, exist_ok=True)
    failed = 0
    try:
        terminal.setup(folder)
        colours = calibrate(terminal, folder)
    except CheckError as error:
        say(f"FAIL {name}: cannot start: {error}")
        terminal.teardown()
        return len(cases)
    try:
        for number, case in cases:
            problems = run_case(terminal, case, colours, folder, failures, f"{name}-{number:02d}",
                                self_check)
            if problems:
                failed += 1
                say(f"FAIL {name}: {case.name}: " + "; ".join(problems))
            else:
                say(f"PASS {name}: {case.name}")
    finally:
        terminal.teardown()
    return failed


def say(line: str) -> None:
    with LOCK:
        print(line, flush=True)


ZCG = Path()


def main() -> int:
    global ZCG
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zcg", required=True, help="the zcg program to check")
    parser.add_argument("--terminals", default=",".join(TERMINALS),
                        help="comma-separated, from: " + ", ".join(TERMINALS))
    parser.add_argument("--cases", default="", help="only the cases whose name holds this text")
    parser.add_argument("--failures", default="realterm-failures",
                        help="folder for the failing screens (emptied first)")
    parser.add_argument("--self-check", action="store_true",
                        help="run each case twice without the pop-up: every case must pass")
    args = parser.parse_args()
    ZCG = Path(args.zcg).resolve()
    names = [n for n in args.terminals.split(",") if n]
    unknown = [n for n in names if n not in TERMINALS]
    if unknown:
        parser.error(f"unknown terminal {', '.join(unknown)}")
    # A case keeps its number when others are left out, and so its files' names.
    cases = [(n, c) for n, c in enumerate(CASES, 1) if args.cases in c.name]
    failures = Path(args.failures).resolve()
    shutil.rmtree(failures, ignore_errors=True)
    work = Path(tempfile.mkdtemp(prefix="realterm-"))
    print(f"checking {ZCG} in {versions(names)}", flush=True)
    try:
        with ThreadPoolExecutor(len(names)) as pool:
            failed = sum(pool.map(
                lambda n: check_terminal(n, cases, work, failures, args.self_check), names))
    finally:
        shutil.rmtree(work, ignore_errors=True)
        for held in HELD_DISPLAYS:
            held.unlink(missing_ok=True)
    total = len(cases) * len(names)
    print(f"{total - failed} passed, {failed} failed")
    if failed:
        print(f"failing screens: {failures}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
