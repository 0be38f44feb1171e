#!/usr/bin/env python3
"""Side-by-side figures for ZCG, tmux, GNU screen, a bare relay and a raw pseudo-terminal.

Each system runs inside an outer pseudo-terminal that this script drains as
fast as it can and that answers no query, as a terminal that cannot answer
would: a mute, infinitely fast terminal. The outer terminal is 80 x 25 or
200 x 60, and every system hosts its program at that size (tmux with its
status line off, so that its pane is the whole terminal). Runs are
interleaved, system after system, and repeated; the tables give medians.
The bare relay (bench/bare_relay.cpp) only copies bytes through a
pseudo-terminal of its own: the limit for any program that hosts a shell,
as the raw pseudo-terminal is the limit with nothing hosted at all.

Throughput: the hosted shell cats a workload, made here the same way every
time, between two markers; the clock runs from the first being drawn to the
second, so that a system's start is not counted:

  log        a coloured build log (SGR colours, lines that wrap at 80)
  cup        whole-screen repaints, every row placed by CUP and filled with
             runs of 256-colour text
  region     a scroll region of every row but the last (DECSTBM 1;rows-1)
             with a status line on the last row, kept; coloured log lines are
             fed into the region
  truecolour whole-screen frames, every cell a space on a 24-bit background

CPU per megabyte and peak RSS (VmHWM, summed) count the system's own
processes, for ZCG the relay and the shadow, not the shell's cat. ZCG's
shadow alone then takes each workload in process, at its size: its speed,
and how long a wake waits for it while it is as far behind as the relay lets
it fall.

Keystroke to echo: keys are sent one at a time, each once the one before has
been seen and 20 ms later (10 ms under a flood, which never goes quiet), and
timed until the echo is drawn. With no load the hosted program is cat on a
raw terminal. Under a flood it is bench/flood_echo, which echoes each key
itself while a child of its own floods the terminal, one write a line: plain
lines, with each echo where the flood's cursor stands, or coloured lines
inside a scroll region, with each echo on the status row below it (the
cursor and pen saved and given back around it). The flood's text has no
upper case letter, and the keys are upper case letters that no system writes
as the last byte of a control sequence (Q R U V W Y), each different from
the one before; an echo is the key found in what the system draws, outside
any control sequence. That holds whatever a system does to the bytes on the
way (tmux and GNU screen redraw them), so the same test times all five. A
key whose echo has not been drawn after two seconds is counted as lost, and
after three lost in a row the system's round under that load ends. tmux,
under a flood, at times redraws the pane only every 80 ms or so, and under a
plain flood the echo has often scrolled away by then.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

# Written before and after each workload: the clock runs between them, so
# that how long a system takes to start is not counted.
BEGIN = b"ZCG-BENCH-BEGIN"
MARKER = b"ZCG-BENCH-DONE"
# Names of this run's own, so that the clean-up touches nothing else on the
# machine, another run of this script included.
OWN_NAME = "zcgbench5"
TMUX_SOCKET = SCREEN_SESSION = f"{OWN_NAME}-{os.getpid()}"
KEYS = b"QRUVWY"
ECHO_TIMEOUT = 2.0
WORKLOADS = {
    "log": "coloured log",
    "cup": "whole-screen repaints by CUP, coloured runs",
    "region": "coloured lines fed into a scroll region (DECSTBM 1;rows-1), status line kept",
    "truecolour": "every cell a 24-bit background",
}
LOADS = {
    "none": "no load",
    "plain": "plain flood",
    "region": "region flood, echo on the status row",
}


def log_line(n):
    line_words = [b"compile", b"src/console/text_console.cpp", b"warning:", b"ok", b"0x1F"]
    colour = 31 + n % 7
    words = b" ".join(line_words[(n + i) % len(line_words)] for i in range(8))
    return b"\x1b[%dm%06d\x1b[0m %s \x1b[1;%dm[%d%%]\x1b[0m\r\n" % (colour, n, words, colour, n % 100)


def fill(path, head, pieces, megabytes):
    """Writes `head`, then `pieces` over and over, to at least `megabytes`; returns the size."""
    limit = megabytes * 1_000_000
    size = len(head)
    with open(path, "wb") as f:
        f.write(head)
        while size < limit:
            for piece in pieces:
                f.write(piece)
                size += len(piece)
                if size >= limit:
                    break
    return size


def make_log(path, megabytes, rows, cols):
    """Text with colour sequences, as a build log or a coloured listing is."""
    return fill(path, b"", [log_line(n) for n in range(10007)], megabytes)


TEXT = b"the relay copies every byte once and the shadow reads it behind, at its own pace; " * 4


def make_cup(path, megabytes, rows, cols):
    """Frames as a full-screen program paints them: each row placed and filled with coloured runs."""
    frames = []
    for frame in range(61):
        out = bytearray()
        for row in range(1, rows + 1):
            out += b"\x1b[%d;1H" % row
            col, k = 0, frame * 7 + row * 3
            while col < cols:
                width = min(4 + k % 9, cols - col)
                colour = 16 + k * 37 % 216
                if k % 4 == 0:
                    out += b"\x1b[38;5;%d;48;5;%dm" % (colour, 232 + k % 24)
                else:
                    out += b"\x1b[0;38;5;%dm" % colour
                start = k * 11 % 200
                out += TEXT[start:start + width]
                col += width
                k += 1
        out += b"\x1b[0m"
        frames.append(bytes(out))
    return fill(path, b"", frames, megabytes)


def make_region(path, megabytes, rows, cols):
    """A status line on the last row and coloured lines scrolling in the region above it."""
    status = b"status: lines scroll above this one"[:cols].ljust(cols)
    head = b"\x1b[2J\x1b[1;%dr\x1b[%d;1H\x1b[7m%s\x1b[0m\x1b[%d;1H" % (rows - 1, rows, status, rows - 1)
    return fill(path, head, [log_line(n) for n in range(10007)], megabytes)


def make_truecolour(path, megabytes, rows, cols):
    """Frames in which every cell is a space on a background of its own 24-bit colour."""
    frames = []
    for frame in range(61):
        out = bytearray()
        for row in range(1, rows + 1):
            out += b"\x1b[%d;1H" % row
            green = (row * 255 // rows + frame * 8) % 256
            for col in range(cols):
                red = (col * 255 // cols + frame * 4) % 256
                blue = (frame * 16 + col + row) % 256
                out += b"\x1b[48;2;%d;%d;%dm " % (red, green, blue)
        out += b"\x1b[0m"
        frames.append(bytes(out))
    return fill(path, b"", frames, megabytes)


# Each workload repeats a set made once, so that making it is quick: 61
# frames, each unlike the one before it, or 10007 lines.
MAKERS = {"log": make_log, "cup": make_cup, "region": make_region, "truecolour": make_truecolour}


def set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def spawn(argv, env, rows, cols):
    """Starts argv on a new outer pseudo-terminal of rows x cols; returns (pid, master fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        # The size is set on this side before the program starts, so that
        # it never sees another; and a hang-up ends it, as on a terminal,
        # even when this script was started immune to one (nohup).
        set_size(0, rows, cols)
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        os.execvpe(argv[0], argv, env)
    return pid, fd


def drain_until(fd, needle, silence=10.0, seen=b""):
    """Reads everything until `needle` has been seen, starting with `seen`; returns what followed it.

    A system that writes nothing for `silence` seconds has stalled, however
    long the workload."""
    while needle not in seen:
        ready, _, _ = select.select([fd], [], [], silence)
        if not ready:
            raise RuntimeError(f"nothing came for {silence:.0f} s before {needle.decode()}")
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            chunk = b""
        if not chunk:
            raise RuntimeError(f"the system ended before {needle.decode()}")
        seen = seen[-len(needle):] + chunk
    return seen[seen.index(needle) + len(needle):]


def drain_for(fd, seconds):
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                if not os.read(fd, 1 << 16):
                    return
            except OSError:
                return


# A control sequence or string, matched from its ESC.
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[\]P^_][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b(?![\[\]P^_])[ -/]*[0-~]")


def drawn_at(output, at):
    """Whether the byte at `at` is text drawn, not part of a control sequence or string."""
    escape = output.rfind(b"\x1b", max(0, at - 256), at)
    if escape < 0:
        return True
    sequence = CONTROL.match(output, escape)
    return sequence is not None and sequence.end() <= at


def drawn_in(output, key, start):
    at = output.find(key, start)
    while at >= 0:
        if drawn_at(output, at):
            return True
        at = output.find(key, at + 1)
    return False


def echo_times(fd, count, gap, carriage_returns):
    """Seconds from each keystroke to its echo being drawn, one key at a time; and the keys lost.

    Each key differs from the one before it and from what stood in its cell,
    so that a system which draws only what changed still draws it. With
    `carriage_returns` a carriage return, not timed, starts each line over
    before it would wrap.
    """
    times = []
    lost = in_a_row = 0
    for i in range(count):
        if carriage_returns and i % 55 == 0:  # not a multiple of len(KEYS): each column's key changes
            os.write(fd, b"\r")
            drain_for(fd, gap)
        key = KEYS[i % len(KEYS):][:1]
        seen = b""
        start = time.perf_counter()
        os.write(fd, key)
        while True:
            ready, _, _ = select.select([fd], [], [], max(0.0, start + ECHO_TIMEOUT - time.perf_counter()))
            if not ready:
                lost += 1
                in_a_row += 1
                break
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:
                chunk = b""
            arrived = time.perf_counter()
            if not chunk:
                raise RuntimeError("the system ended while keys were timed")
            output = seen + chunk
            if drawn_in(output, key, len(seen)):
                times.append(arrived - start)
                in_a_row = 0
                break
            seen = output[-256:]
        if in_a_row == 3:
            break  # this system has stopped drawing the echoes under this load
        drain_for(fd, gap)  # the system goes quiet again before the next key
    return times, lost


class System:
    def __init__(self, name, argv, env, cleanup=None, processes=None):
        self.name, self.argv, self.env = name, argv, env
        self.cleanup = cleanup or (lambda: None)
        self.processes = processes or (lambda pid: descendants(pid, skip_shells=True))


# What the systems host, by executable: a script's process is its shell's.
HOSTED_PROGRAMS = {"sh", "bash", "dash", "sleep", "cat", "flood_echo"}


def program(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return ""


def descendants(pid, skip_shells):
    """The process and its children, leaving out the hosted shells and their work."""
    found = [pid]
    try:
        out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True,
                             text=True).stdout
    except OSError:
        return found
    children = {}
    for row in out.splitlines():
        fields = row.split()
        if len(fields) == 2:
            children.setdefault(int(fields[1]), []).append(int(fields[0]))
    stack = [pid]
    while stack:
        for child in children.get(stack.pop(), []):
            if skip_shells and program(child) in HOSTED_PROGRAMS:
                continue
            found.append(child)
            stack.append(child)
    return found


def read_status(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields["smaps_" + key] = value.strip()
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read().rsplit(")", 1)[1].split()
            fields["cpu_ticks"] = int(stat[11]) + int(stat[12])
    except OSError:
        pass
    return fields


def kib(value):
    return int(value.split()[0]) if value else 0


def resources(pids):
    """RSS, PSS and peak RSS in KiB, CPU ticks and context switches, summed over `pids`."""
    rss = pss = peak = ticks = switches = 0
    for pid in pids:
        s = read_status(pid)
        rss += kib(s.get("VmRSS", "0 kB"))
        pss += kib(s.get("smaps_Pss", "0 kB"))
        peak += kib(s.get("VmHWM", "0 kB"))
        ticks += s.get("cpu_ticks", 0)
        switches += int(s.get("voluntary_ctxt_switches", 0)) + int(s.get("nonvoluntary_ctxt_switches", 0))
    return rss, pss, peak, ticks, switches


def stop(pid, fd):
    """Hangs up on the system, and kills it if it is still there a second later."""
    try:
        os.kill(pid, signal.SIGHUP)
    except ProcessLookupError:
        pass
    try:
        drain_for(fd, 0.2)
        os.close(fd)
    except OSError:
        pass
    deadline = time.monotonic() + 1.0
    try:
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                break
            time.sleep(0.01)
    except (ChildProcessError, ProcessLookupError):
        pass


def wait_gone(pids, timeout=5.0):
    """Waits for processes that were told to end: the next round's must not meet them."""
    deadline = time.monotonic() + timeout
    for pid in pids:
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.01)


def kill_tmux(socket=TMUX_SOCKET):
    """Ends a tmux server of ours and waits for it: a client started meanwhile would join the dying one."""
    if not shutil.which("tmux"):
        return
    server = subprocess.run(["tmux", "-L", socket, "display", "-p", "#{pid}"], capture_output=True,
                            text=True).stdout.split()
    subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
    wait_gone(int(pid) for pid in server)
    try:
        os.unlink(os.path.join(tmux_sockets(), socket))  # the server leaves it behind
    except OSError:
        pass


def tmux_sockets():
    return os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")


def kill_screen(session=SCREEN_SESSION):
    """Quits every screen session of that name, by its full name, however many there are."""
    if not shutil.which("screen"):
        return
    out = subprocess.run(["screen", "-ls", session], capture_output=True, text=True).stdout
    sessions = re.findall(r"^\s*((\d+)\.%s)\s" % re.escape(session), out, re.M)
    for name, _ in sessions:
        subprocess.run(["screen", "-S", name, "-X", "quit"], capture_output=True)
    wait_gone(int(pid) for _, pid in sessions)


def kill_leftovers():
    """Ends what runs of this script killed too hard to clean up left behind, and nothing of a live run."""
    def dead(owner):
        return not os.path.exists(f"/proc/{owner}")

    sockets = tmux_sockets()
    names = os.listdir(sockets) if os.path.isdir(sockets) else []
    for name in names:
        owner = re.fullmatch(r"%s-(\d+)" % OWN_NAME, name)
        if owner and dead(owner[1]):
            kill_tmux(name)
    out = subprocess.run(["screen", "-ls"], capture_output=True, text=True).stdout if shutil.which("screen") else ""
    for name, owner in set(re.findall(r"^\s*\d+\.(%s-(\d+))\s" % OWN_NAME, out, re.M)):
        if dead(owner):
            kill_screen(name)


def parse_size(text):
    cols, rows = text.lower().replace("×", "x").split("x")
    return int(rows), int(cols)


def names(text, known, what):
    chosen = [name.strip() for name in text.split(",") if name.strip()]
    for name in chosen:
        if name not in known:
            raise SystemExit(f"unknown {what} {name!r}; choose from {', '.join(known)}")
    return chosen


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zcg", help="the zcg binary")
    parser.add_argument("--bare-relay", help="the bare relay binary, the yardstick for relays")
    parser.add_argument("--flood-echo", help="the hosted program for keystroke-to-echo under a flood")
    parser.add_argument("--vterm-parse", help="the parse-only benchmark binary")
    parser.add_argument("--hosted-screen", help="the in-process hosted screen benchmark binary")
    parser.add_argument("--megabytes", type=int, default=20, help="of each workload (default 20)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--workloads", default=",".join(WORKLOADS),
                        help=f"comma-separated, from {', '.join(WORKLOADS)}; empty for none")
    parser.add_argument("--sizes", default="80x25,200x60", help="outer terminal sizes, COLSxROWS")
    parser.add_argument("--loads", default=",".join(LOADS),
                        help=f"keystroke-to-echo loads, from {', '.join(LOADS)}; empty for none")
    parser.add_argument("--idle-seconds", type=float, default=10, help="0 leaves the idle figures out")
    parser.add_argument("--keystrokes", type=int, default=300, help="per system, load and size, over all runs")
    args = parser.parse_args()
    workloads = names(args.workloads, WORKLOADS, "workload")
    loads = names(args.loads, LOADS, "load")
    if "plain" in loads or "region" in loads:
        if not args.flood_echo:
            raise SystemExit("a flood needs --flood-echo")
    sizes = [parse_size(s) for s in args.sizes.split(",") if s.strip()]

    work = tempfile.mkdtemp(prefix="zcg-bench-")
    # A SIGTERM unwinds as an exception does, so that the sessions started
    # are ended either way; leftovers of a run killed harder go first.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    kill_leftovers()
    bench = Bench(args, work)
    try:
        run_all(args, work, workloads, loads, sizes, bench)
    finally:
        bench.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def script(work, name, body):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return path


class Bench:
    """The systems to compare, each started on an outer terminal and always stopped again."""

    def __init__(self, args, work):
        self.args, self.work = args, work
        self.env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        for name in ("TMUX", "STY", "ZCG_PID"):
            self.env.pop(name, None)
        self.whole_pane = os.path.join(work, "tmux.conf")
        with open(self.whole_pane, "w") as f:
            f.write("set -g status off\n")
        self.screenrc = os.path.join(work, "screenrc")
        with open(self.screenrc, "w") as f:
            f.write("startup_message off\n")
        self.makers = [self.raw]
        if args.bare_relay:
            self.makers.append(self.bare)
        if shutil.which("tmux"):
            self.makers.append(self.tmux)
        if shutil.which("screen"):
            self.makers.append(self.screen)
        if args.zcg:
            self.makers.append(self.zcg)
        self.names = [make("true", 25, 80, False).name for make in self.makers]
        self.live = []  # (pid, fd) of the system now running

    # Each maker takes the hosted command and whether the system runs as a
    # user has it (tmux's status line on) rather than hosting at the whole
    # terminal's size.
    def raw(self, command, rows, cols, as_installed):
        return System("raw pty", [command], self.env, processes=lambda pid: [])

    def bare(self, command, rows, cols, as_installed):
        return System("bare relay", [self.args.bare_relay, command], self.env)

    def tmux(self, command, rows, cols, as_installed):
        config = "/dev/null" if as_installed else self.whole_pane
        argv = ["tmux", "-u", "-L", TMUX_SOCKET, "-f", config, "new-session", "-x", str(cols), "-y", str(rows),
                command]
        return System("tmux", argv, self.env, cleanup=kill_tmux, processes=tmux_processes)

    def screen(self, command, rows, cols, as_installed):
        argv = ["screen", "-c", self.screenrc, "-S", SCREEN_SESSION, "-U", command]
        return System("GNU screen", argv, self.env, cleanup=kill_screen, processes=screen_processes)

    def zcg(self, command, rows, cols, as_installed):
        return System("ZCG", [self.args.zcg], dict(self.env, SHELL=command))

    def each(self, command, rows, cols, as_installed=False, with_raw=True):
        """Starts each system in turn hosting `command`; yields it, its pid and the outer terminal."""
        for make in self.makers if with_raw else self.makers[1:]:
            system = make(command, rows, cols, as_installed)
            pid, fd = spawn(system.argv, system.env, rows, cols)
            self.live.append((pid, fd, system))
            try:
                yield system, pid, fd
            finally:
                if (pid, fd, system) in self.live:
                    self.live.remove((pid, fd, system))
                    stop(pid, fd)
                    system.cleanup()

    def stop_all(self):
        for pid, fd, system in self.live:
            stop(pid, fd)
        self.live.clear()
        kill_tmux()
        kill_screen()


def tmux_processes(pid):
    out = subprocess.run(["tmux", "-L", TMUX_SOCKET, "display", "-p", "#{pid}"], capture_output=True,
                         text=True).stdout.strip()
    return [pid] + ([int(out)] if out else [])


def screen_processes(pid):
    out = subprocess.run(["pgrep", "-f", f"^SCREEN .*-S {SCREEN_SESSION} "], capture_output=True,
                         text=True).stdout.split()
    return [pid] + [int(p) for p in out]


class Case:
    """One workload at one size, written to a file, and the shell script that cats it between the markers."""

    def __init__(self, work, workload, rows, cols, megabytes):
        self.workload, self.rows, self.cols = workload, rows, cols
        self.path = os.path.join(work, f"{workload}-{cols}x{rows}.txt")
        self.size = MAKERS[workload](self.path, megabytes, rows, cols)
        epilogue = "\\033[0m\\033[r\\033[H\\033[2J" + MARKER.decode()
        self.relay = script(work, f"relay-{workload}-{cols}x{rows}.sh",
                            f"printf '{BEGIN.decode()}'\ncat '{self.path}'\nprintf '{epilogue}'\n"
                            "exec sleep 3600\n")


HZ = os.sysconf("SC_CLK_TCK")


def progress(text):
    """A line on how far the run is, for someone watching it; the tables alone go to stdout."""
    if sys.stderr.isatty():
        print(text, file=sys.stderr, flush=True)


def measure_throughput(bench, cases, runs):
    """MB/s, CPU ms/MB and peak RSS in KiB of each run, by (workload, rows, cols, system)."""
    speeds, cpu, peaks = {}, {}, {}
    for run in range(runs):
        for case in cases:
            progress(f"throughput, round {run + 1} of {runs}: {case.workload} at {case.cols} x {case.rows}")
            for system, pid, fd in bench.each(case.relay, case.rows, case.cols):
                try:
                    after = drain_until(fd, BEGIN)
                    begun = time.monotonic()
                    drain_until(fd, MARKER, seen=after)
                    elapsed = time.monotonic() - begun
                except RuntimeError as error:
                    # One round lost on a busy machine need not lose the run.
                    print(f"{system.name}, {case.workload} at {case.cols} x {case.rows}: {error}; "
                          "this round left out", file=sys.stderr)
                    continue
                # What the system's own processes spent on it (not the
                # shell's cat), and the most memory they held meanwhile.
                pids = system.processes(pid)
                _, _, peak, ticks, _ = resources(pids)
                key = (case.workload, case.rows, case.cols, system.name)
                speeds.setdefault(key, []).append(case.size / elapsed / 1e6)
                cpu.setdefault(key, []).append(1000 * ticks / HZ / (case.size / 1e6))
                if pids:
                    peaks.setdefault(key, []).append(peak)
    return speeds, cpu, peaks


PSS_KINDS = ("code", "read-only data", "writable data", "heap", "other anonymous", "stack")


def pss_by_kind(pid):
    """PSS in KiB of each kind of mapping of `pid`: a file's by its permissions, anonymous ones by name."""
    kinds = dict.fromkeys(PSS_KINDS, 0)
    kind = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                fields = line.split()
                if "-" in fields[0] and not fields[0].endswith(":"):
                    perms, name = fields[1], (fields[5] if len(fields) > 5 else "")
                    if name == "[heap]":
                        kind = "heap"
                    elif name.startswith("[stack"):
                        kind = "stack"
                    elif name.startswith("/"):
                        kind = "code" if "x" in perms else "writable data" if "w" in perms else "read-only data"
                    else:
                        kind = "other anonymous"
                elif fields[0] == "Pss:" and kind:
                    kinds[kind] += int(fields[1])
    except OSError:
        pass
    return kinds


def measure_idle(bench, seconds):
    """RSS, PSS, CPU ticks, wake-ups and process count of each system hosting an idle shell, and ZCG's PSS
    by process and kind."""
    progress("idle")
    figures, kinds = {}, {}
    idle = script(bench.work, "idle.sh", "exec sleep 3600\n")
    for system, pid, fd in bench.each(idle, 25, 80, as_installed=True, with_raw=False):
        drain_for(fd, 2.0)  # let it settle
        pids = system.processes(pid)
        _, _, _, ticks0, sw0 = resources(pids)
        drain_for(fd, seconds)
        rss, pss, _, ticks1, sw1 = resources(pids)
        figures[system.name] = (rss, pss, ticks1 - ticks0, sw1 - sw0, len(pids))
        if system.name == "ZCG":
            kinds = {("the relay" if p == pid else "the shadow"): pss_by_kind(p) for p in pids}
    return figures, kinds


def measure_echoes(bench, sizes, loads, runs, keystrokes):
    """Echo times in seconds and keys lost, by (rows, cols, load, system)."""
    hosted = {"none": script(bench.work, "echo.sh", "stty raw -echo\nexec cat\n")}
    for load in ("plain", "region"):
        hosted[load] = script(bench.work, f"flood-{load}.sh", f"exec '{bench.args.flood_echo}' {load}\n")
    echoes, lost = {}, {}
    per_run = max(1, keystrokes // runs)
    for run in range(runs):
        for rows, cols in sizes:
            for load in loads:
                progress(f"keystroke to echo, round {run + 1} of {runs}: {LOADS[load]} at {cols} x {rows}")
                for system, pid, fd in bench.each(hosted[load], rows, cols):
                    # Let it settle, or the flood begin and any backlog build up.
                    quiet = load == "none"
                    drain_for(fd, 2.0 if quiet else 0.5)
                    try:
                        times, missed = echo_times(fd, per_run, gap=0.02 if quiet else 0.01, carriage_returns=quiet)
                    except RuntimeError as error:
                        print(f"{system.name}, {LOADS[load]} at {cols} x {rows}: {error}; this round left out",
                              file=sys.stderr)
                        continue
                    key = (rows, cols, load, system.name)
                    echoes.setdefault(key, []).extend(times)
                    lost[key] = lost.get(key, 0) + missed
    return echoes, lost


def in_process(binary, workload, runs):
    speeds = []
    for _ in range(runs):
        out = subprocess.run([binary, workload], capture_output=True, text=True).stdout
        speeds.append(float(out.split()[0]))
    return statistics.median(speeds)


def catch_ups(binary, cases, runs):
    """By case: the hosted screen's speed at the case's size, and how long it takes, as far behind as the
    relay lets it fall, to parse what waits and draw a picture (medians); and how far behind that is."""
    figures = {}
    for case in cases:
        speeds, waits, behind = [], [], ""
        for _ in range(runs):
            out = subprocess.run([binary, case.path, str(case.rows), str(case.cols)], capture_output=True,
                                 text=True).stdout.split("\n")
            speeds.append(float(out[0].split()[0]))
            words = out[1].split()
            waits.append(float(words[0]))
            behind = f"{words[5]} KiB"
        figures[(case.workload, case.rows, case.cols)] = (statistics.median(speeds), statistics.median(waits), behind)
    return figures


def print_catch_ups(figures):
    print("The shadow alone (in process) at each size, and a wake's wait for it while it is as far behind as "
          "the relay lets it fall (medians):\n")
    print("| workload | size | MB/s | wait, behind |")
    print("| --- | --- | ---: | ---: |")
    for (workload, rows, cols), (speed, wait, behind) in figures.items():
        print(f"| {WORKLOADS[workload]} | {cols} × {rows} | {speed:.1f} | {wait:.0f} ms, {behind} |")
    print()


def run_all(args, work, workloads, loads, sizes, bench):
    cases = [Case(work, workload, rows, cols, args.megabytes) for workload in workloads for rows, cols in sizes]
    speeds, cpu, peaks = measure_throughput(bench, cases, args.runs)
    idle_figures, idle_kinds = measure_idle(bench, args.idle_seconds) if args.idle_seconds > 0 else ({}, {})
    echoes, lost = measure_echoes(bench, sizes, loads, args.runs, args.keystrokes)
    # As before: the log at 80 x 25, the size both programs work at.
    log = next((c for c in cases if (c.workload, c.rows, c.cols) == ("log", 25, 80)), None)
    in_process_rows = []
    if log and args.vterm_parse:
        in_process_rows.append(("libvterm parse only (in process)", in_process(args.vterm_parse, log.path, args.runs)))
    if log and args.hosted_screen:
        in_process_rows.append(("ZCG's hosted screen only (in process)",
                                in_process(args.hosted_screen, log.path, args.runs)))

    print_throughput(args, cases, bench.names, speeds, cpu, peaks, in_process_rows)
    if args.hosted_screen:
        print_catch_ups(catch_ups(args.hosted_screen, cases, args.runs))
    if idle_figures:
        print_idle(args, idle_figures, idle_kinds)
    if echoes:
        print_echoes(args, sizes, loads, bench.names, echoes, lost)


def median_of(table, key):
    """The median of the rounds kept, or None when every round was left out."""
    return statistics.median(table[key]) if table.get(key) else None


def ratio(value, base):
    return f"{100 * value / base:.0f} %" if value and base else ""


def print_throughput(args, cases, systems, speeds, cpu, peaks, in_process_rows):
    for case in cases:
        keys = {name: (case.workload, case.rows, case.cols, name) for name in systems}
        raw_speed = median_of(speeds, keys["raw pty"])
        bare_speed = median_of(speeds, keys["bare relay"]) if "bare relay" in keys else None
        print(f"Relay of {case.size / 1e6:.0f} MB, {WORKLOADS[case.workload]}, through a {case.cols} × "
              f"{case.rows} outer terminal, median of {args.runs} interleaved runs:\n")
        print("| system | MB/s | of raw | of bare relay | CPU ms/MB | peak RSS |")
        print("| --- | ---: | ---: | ---: | ---: | ---: |")
        rows_out = [(name, median_of(speeds, key), key) for name, key in keys.items()]
        if (case.workload, case.rows, case.cols) == ("log", 25, 80):
            rows_out += [(name, value, None) for name, value in in_process_rows]
        for name, value, key in rows_out:
            cost = median_of(cpu, key)
            peak = median_of(peaks, key)
            print(f"| {name} | {f'{value:.1f}' if value else 'left out'} | {ratio(value, raw_speed)} | "
                  f"{ratio(value, bare_speed)} | {'' if cost is None else f'{cost:.1f}'} | "
                  f"{'' if peak is None else f'{peak / 1024:.1f} MiB'} |")
        print()
    if len(cases) > 1:
        print("Throughput in MB/s, all workloads (medians as above):\n")
        print("| workload | size | " + " | ".join(systems) + " | ZCG of bare relay |")
        print("| --- | --- |" + " ---: |" * (len(systems) + 1))
        for case in cases:
            figures = {name: median_of(speeds, (case.workload, case.rows, case.cols, name)) for name in systems}
            cells = " | ".join(f"{figures[name]:.1f}" if figures[name] else "left out" for name in systems)
            share = ratio(figures.get("ZCG"), figures.get("bare relay"))
            print(f"| {WORKLOADS[case.workload]} | {case.cols} × {case.rows} | {cells} | {share} |")
        print()


def print_idle(args, idle_figures, idle_kinds):
    print(f"Idle, {args.idle_seconds:.0f} s with an idle shell at 80 × 25, each system as installed "
          f"(the shell itself not counted):\n")
    print("| system | processes | RSS | PSS | CPU time | wake-ups |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for name, (rss, pss, ticks, switches, count) in idle_figures.items():
        print(f"| {name} | {count} | {rss / 1024:.1f} MiB | {pss / 1024:.1f} MiB | "
              f"{1000 * ticks / HZ:.0f} ms | {switches} |")
    print()
    if not idle_kinds:
        return
    print("ZCG's PSS meanwhile, by process and kind of mapping (KiB; code and data are the program's and its "
          "libraries'):\n")
    print("| process | " + " | ".join(PSS_KINDS) + " | all |")
    print("| --- |" + " ---: |" * (len(PSS_KINDS) + 1))
    for name, kinds in idle_kinds.items():
        print(f"| {name} | " + " | ".join(str(kinds[kind]) for kind in PSS_KINDS) + f" | {sum(kinds.values())} |")
    print()


def print_echoes(args, sizes, loads, systems, echoes, lost):
    per_run = max(1, args.keystrokes // args.runs)
    for rows, cols in sizes:
        print(f"Keystroke to echo at {cols} × {rows}, {per_run * args.runs} keystrokes per system and load "
              f"one at a time, the hosted program echoing each key itself (median / p99):\n")
        print("| system | " + " | ".join(LOADS[load] for load in loads) + " |")
        print("| --- |" + " ---: |" * len(loads))
        for name in systems:
            cells = []
            for load in loads:
                times = echoes.get((rows, cols, load, name), [])
                missed = lost.get((rows, cols, load, name), 0)
                if len(times) >= 2:
                    p99 = statistics.quantiles(times, n=100)[98]
                    cell = f"{1000 * statistics.median(times):.2f} / {1000 * p99:.2f} ms"
                else:
                    cell = "never drawn"
                if missed:
                    cell += f" ({missed} lost)"
                cells.append(cell)
            print(f"| {name} | " + " | ".join(cells) + " |")
        print()


if __name__ == "__main__":
    sys.exit(main())
