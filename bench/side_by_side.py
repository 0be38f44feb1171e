#!/usr/bin/env python3
"""Side-by-side figures for ZCG, tmux, GNU screen, a bare relay and a raw pseudo-terminal.

Each system runs inside an outer pseudo-terminal of 80 x 25 that this script
drains and that answers no query, as a terminal that cannot answer would.
Runs are interleaved and repeated; the table gives medians. The bare relay
(bench/bare_relay.cpp) only copies bytes through a pseudo-terminal of its
own: the limit for any program that hosts a shell, as the raw
pseudo-terminal is the limit with nothing hosted at all.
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

MARKER = b"ZCG-BENCH-DONE"


def make_workload(path, megabytes):
    """Text with colour sequences, as a build log or a coloured listing is."""
    line_words = [b"compile", b"src/console/text_console.cpp", b"warning:", b"ok", b"0x1F"]
    out = bytearray()
    n = 0
    while len(out) < megabytes * 1_000_000:
        colour = 31 + n % 7
        words = b" ".join(line_words[(n + i) % len(line_words)] for i in range(8))
        out += b"\x1b[%dm%06d\x1b[0m %s \x1b[1;%dm[%d%%]\x1b[0m\r\n" % (colour, n, words, colour, n % 100)
        n += 1
    with open(path, "wb") as f:
        f.write(out)
    return len(out)


def set_size(fd, rows=25, cols=80):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def spawn(argv, env):
    """Starts argv on a new outer pseudo-terminal; returns (pid, master fd)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    set_size(fd)
    return pid, fd


def drain_until(fd, needle, timeout):
    """Reads everything until `needle` has been seen; returns bytes read."""
    seen = b""
    total = 0
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:
            break
        if not chunk:
            break
        total += len(chunk)
        seen = (seen + chunk)[-4096:]
        if needle in seen:
            return total
    raise RuntimeError("the workload's end never arrived")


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


# Control sequences and strings, and a sequence cut off at the end of what
# has arrived so far, so that only the text a system draws is searched.
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[\]P^_][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b(?![\[\]P^_])[ -/]*[0-~]")


def drawn_text(output):
    text = CONTROL.sub(b"", output)
    cut = text.find(b"\x1b")
    return text if cut < 0 else text[:cut]


def echo_times(fd, count, gap):
    """Seconds from each keystroke to its echo being drawn, one key at a time.

    The hosted program echoes every key itself, as a shell's line editor
    does. Each key differs from the one before it and from what stood in its
    cell, so that a system which draws only what changed still draws it; a
    carriage return, not timed, starts each line over before it would wrap.
    """
    letters = b"abcdefghijklmnopqrstuvwxyz"
    line = 60
    times = []
    for i in range(count):
        if i % line == 0:
            os.write(fd, b"\r")
            drain_for(fd, gap)
        key = letters[i % len(letters):][:1]
        output = b""
        start = time.perf_counter()
        os.write(fd, key)
        while key not in drawn_text(output):
            ready, _, _ = select.select([fd], [], [], 2.0)
            if not ready:
                raise RuntimeError("a keystroke's echo never arrived")
            output += os.read(fd, 1 << 16)
        times.append(time.perf_counter() - start)
        drain_for(fd, gap)  # the system goes idle again before the next key
    return times


def stop(pid, fd):
    try:
        os.kill(pid, signal.SIGHUP)
    except ProcessLookupError:
        pass
    try:
        drain_for(fd, 0.2)
        os.close(fd)
    except OSError:
        pass
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass


class System:
    def __init__(self, name, argv, env, cleanup=None, processes=None):
        self.name, self.argv, self.env = name, argv, env
        self.cleanup = cleanup or (lambda: None)
        self.processes = processes or (lambda pid: descendants(pid, skip_shells=True))


def descendants(pid, skip_shells):
    """The process and its children, leaving out the hosted shells and their work."""
    found = [pid]
    try:
        out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True,
                             text=True).stdout
    except OSError:
        return found
    rows = [line.split(None, 2) for line in out.splitlines()]
    children = {}
    for row in rows:
        if len(row) == 3:
            children.setdefault(int(row[1]), []).append((int(row[0]), row[2]))
    stack = [pid]
    while stack:
        for child, comm in children.get(stack.pop(), []):
            if skip_shells and comm in ("sh", "bash", "dash", "sleep", "cat"):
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
    rss = pss = ticks = switches = 0
    for pid in pids:
        s = read_status(pid)
        rss += kib(s.get("VmRSS", "0 kB"))
        pss += kib(s.get("smaps_Pss", "0 kB"))
        ticks += s.get("cpu_ticks", 0)
        switches += int(s.get("voluntary_ctxt_switches", 0)) + int(s.get("nonvoluntary_ctxt_switches", 0))
    return rss, pss, ticks, switches


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zcg", help="the zcg binary")
    parser.add_argument("--bare-relay", help="the bare relay binary, the yardstick for relays")
    parser.add_argument("--vterm-parse", help="the parse-only benchmark binary")
    parser.add_argument("--hosted-screen", help="the in-process hosted screen benchmark binary")
    parser.add_argument("--megabytes", type=int, default=50)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--keystrokes", type=int, default=300, help="per system, over all runs")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="zcg-bench-")
    workload = os.path.join(work, "workload.txt")
    size = make_workload(workload, args.megabytes)
    relay = os.path.join(work, "relay.sh")
    with open(relay, "w") as f:
        f.write(f"#!/bin/sh\ncat '{workload}'\nprintf '{MARKER.decode()}'\nexec sleep 3600\n")
    idle = os.path.join(work, "idle.sh")
    with open(idle, "w") as f:
        f.write("#!/bin/sh\nexec sleep 3600\n")
    echo = os.path.join(work, "echo.sh")
    with open(echo, "w") as f:
        f.write("#!/bin/sh\nstty raw -echo\nexec cat\n")
    for script in (relay, idle, echo):
        os.chmod(script, 0o755)

    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    env.pop("STY", None)
    env.pop("ZCG_PID", None)

    def tmux(script):
        return System("tmux", ["tmux", "-u", "-L", "zcgbench", "-f", "/dev/null", "new-session", "-x", "80",
                               "-y", "25", script], env,
                      cleanup=lambda: subprocess.run(["tmux", "-L", "zcgbench", "kill-server"],
                                                     capture_output=True),
                      processes=tmux_processes)

    def tmux_processes(pid):
        out = subprocess.run(["tmux", "-L", "zcgbench", "display", "-p", "#{pid}"], capture_output=True,
                             text=True).stdout.strip()
        return [pid] + ([int(out)] if out else [])

    def screen(script):
        rc = os.path.join(work, "screenrc")
        open(rc, "w").write("startup_message off\n")
        return System("GNU screen", ["screen", "-c", rc, "-S", "zcgbench", "-U", script], env,
                      cleanup=lambda: subprocess.run(["screen", "-S", "zcgbench", "-X", "quit"],
                                                     capture_output=True),
                      processes=screen_processes)

    def screen_processes(pid):
        out = subprocess.run(["pgrep", "-f", "SCREEN -c"], capture_output=True, text=True).stdout.split()
        return [pid] + [int(p) for p in out]

    def zcg(script):
        return System("ZCG", [args.zcg], dict(env, SHELL=script))

    def raw(script):
        return System("raw pty", [script], env, processes=lambda pid: [])

    def bare(script):
        return System("bare relay", [args.bare_relay, script], env)

    makers = [raw]
    if args.bare_relay:
        makers.append(bare)
    if shutil.which("tmux"):
        makers.append(tmux)
    if shutil.which("screen"):
        makers.append(screen)
    if args.zcg:
        makers.append(zcg)

    speeds = {}
    cpu = {}
    hz = os.sysconf("SC_CLK_TCK")
    for run in range(args.runs):
        for make in makers:
            system = make(relay)
            start = time.monotonic()
            pid, fd = spawn(system.argv, system.env)
            drain_until(fd, MARKER, timeout=300)
            elapsed = time.monotonic() - start
            # What the system's own processes spent on it (not the shell's
            # cat): its CPU cost per megabyte.
            _, _, ticks, _ = resources(system.processes(pid))
            cpu.setdefault(system.name, []).append(1000 * ticks / hz / (size / 1e6))
            stop(pid, fd)
            system.cleanup()
            speeds.setdefault(system.name, []).append(size / elapsed / 1e6)

    idle_figures = {}
    for make in makers[1:]:
        system = make(idle)
        pid, fd = spawn(system.argv, system.env)
        drain_for(fd, 2.0)  # let it settle
        pids = system.processes(pid)
        _, _, ticks0, sw0 = resources(pids)
        drain_for(fd, args.idle_seconds)
        rss, pss, ticks1, sw1 = resources(pids)
        idle_figures[system.name] = (rss, pss, ticks1 - ticks0, sw1 - sw0, len(pids))
        stop(pid, fd)
        system.cleanup()

    echoes = {}
    per_run = max(1, args.keystrokes // args.runs)
    for run in range(args.runs):
        for make in makers:
            system = make(echo)
            pid, fd = spawn(system.argv, system.env)
            drain_for(fd, 2.0)  # let it settle
            echoes.setdefault(system.name, []).extend(echo_times(fd, per_run, gap=0.02))
            stop(pid, fd)
            system.cleanup()

    def in_process(binary):
        runs = []
        for _ in range(args.runs):
            out = subprocess.run([binary, workload], capture_output=True, text=True).stdout
            runs.append(float(out.split()[0]))
        return statistics.median(runs)

    parse = in_process(args.vterm_parse) if args.vterm_parse else None
    hosted = in_process(args.hosted_screen) if args.hosted_screen else None

    raw_speed = statistics.median(speeds["raw pty"])
    bare_speed = statistics.median(speeds["bare relay"]) if "bare relay" in speeds else None
    rows = [(name, statistics.median(values)) for name, values in speeds.items()]
    if parse:
        rows.append(("libvterm parse only (in process)", parse))
    if hosted:
        rows.append(("ZCG's hosted screen only (in process)", hosted))
    print(f"Relay of {size / 1e6:.0f} MB of coloured text through an 80 x 25 outer terminal, "
          f"median of {args.runs} interleaved runs:\n")
    if bare_speed:
        print("| system | MB/s | of raw | of bare relay | CPU ms/MB |")
        print("| --- | ---: | ---: | ---: | ---: |")
    else:
        print("| system | MB/s | of raw | CPU ms/MB |")
        print("| --- | ---: | ---: | ---: |")
    for name, speed in rows:
        share = f" {100 * speed / bare_speed:.0f} % |" if bare_speed else ""
        cost = f" {statistics.median(cpu[name]):.1f} |" if name in cpu else " |"
        print(f"| {name} | {speed:.1f} | {100 * speed / raw_speed:.0f} % |{share}{cost}")
    print(f"\nIdle, {args.idle_seconds:.0f} s with an idle shell (the shell itself not counted):\n")
    print("| system | processes | RSS | PSS | CPU time | wake-ups |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for name, (rss, pss, ticks, switches, count) in idle_figures.items():
        print(f"| {name} | {count} | {rss / 1024:.1f} MiB | {pss / 1024:.1f} MiB | "
              f"{1000 * ticks / hz:.0f} ms | {switches} |")
    keys = len(next(iter(echoes.values())))
    print(f"\nKeystroke to echo, {keys} keystrokes one at a time with the system idle between them, "
          f"the hosted program echoing each key itself:\n")
    print("| system | median | p99 |")
    print("| --- | ---: | ---: |")
    for name, times in echoes.items():
        p99 = statistics.quantiles(times, n=100)[98]
        print(f"| {name} | {1000 * statistics.median(times):.2f} ms | {1000 * p99:.2f} ms |")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
