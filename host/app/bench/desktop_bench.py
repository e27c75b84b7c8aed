#!/usr/bin/env python3
"""Start-up, memory and size of the desktop app, side by side with a bare WebKitGTK window.

Run under a display, after building the app and the baseline:
    cmake --build build --target voltwise voltwise-test voltwise_bare_window
    xvfb-run -a -s "-screen 0 1600x1000x24" python3 host/app/bench/desktop_bench.py build

Per round each program starts from a fresh home folder: (a) milliseconds from process start to
its first painted frame ("first-paint" on its output), (b) memory of the whole process tree (the
host and its WebKit web and network processes) 5 s after start, as PSS (shared pages split
between the processes that share them) and as plain RSS, then per process (the host, WebKit's web
and network processes, the sandbox's launchers), PSS split into anonymous memory (heaps, the
page's JavaScript), file pages (libraries) and shared memory. (c) is the size of the `voltwise`
executable as built and stripped. Medians of the rounds; ratios against the bare window.

PSS counts a shared library's pages in part to every process that maps them, also to other
programs' (another WebKit app running meanwhile makes every figure smaller); USS (the pages of the
process's own) does not depend on them.

In the same rounds, `--variant 'LABEL:NAME=VALUE,...'` (repeatable) also starts the app with those
environment variables (e.g. 'no sandbox:WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1' measures what
the web process's sandbox costs), and `--other-app LABEL=PATH` another build of it (before and
after a change).
"""
import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MEMORY_AFTER_S = 5.0


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


MEMORY_FIELDS = ("Pss", "Rss", "Pss_Anon", "Pss_File", "Pss_Shmem", "Private_Clean",
                 "Private_Dirty")


def role(pid, root):
    """What a process of the tree is: the program started, a WebKit helper or a sandbox launcher."""
    if pid == root:
        return "host"
    try:
        with open(f"/proc/{pid}/comm") as f:
            name = f.read().strip()
    except OSError:
        return "other"
    for prefix, known in (("WebKitWebProces", "web"), ("WebKitNetworkPr", "network"),
                          ("bwrap", "sandbox launcher"), ("xdg-dbus-proxy", "bus proxy")):
        if name.startswith(prefix):
            return known
    return name


def memory_kib(pids, root):
    """{role: {field: KiB}} for the tree, plus its total under "all"."""
    memory = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                values = {}
                for line in f:
                    key, _, value = line.partition(":")
                    if key in MEMORY_FIELDS:
                        values[key] = int(value.split()[0])
        except OSError:
            continue
        for name in (role(pid, root), "all"):
            entry = memory.setdefault(name, dict.fromkeys(MEMORY_FIELDS, 0) | {"count": 0})
            for key, value in values.items():
                entry[key] += value
            entry["Uss"] = entry["Private_Clean"] + entry["Private_Dirty"]
            entry["count"] += 1
    return memory


def measure(command, extra_env):
    home = tempfile.mkdtemp(prefix="voltwise-bench-")
    # A runtime folder of its own too: a copy of the app running on the desktop would otherwise
    # take the start as its own (one running copy per user) and show its window instead.
    os.mkdir(f"{home}/run", 0o700)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/run", **extra_env)
    started = time.time()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        first_paint = None
        buffered = b""
        while first_paint is None and time.time() - started < 30:
            ready, _, _ = select.select([process.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(process.stdout.fileno(), 4096)
                if not chunk:
                    break
                buffered += chunk
                for line in buffered.decode(errors="replace").splitlines():
                    if line.startswith("first-paint "):
                        first_paint = float(line.split()[1]) - started * 1000
        if first_paint is None:
            raise RuntimeError(f"{command[0]} reported no first paint")
        time.sleep(max(0.0, started + MEMORY_AFTER_S - time.time()))
        tree = descendants(process.pid)
        return first_paint, memory_kib(tree, process.pid)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--app", help="the test build to start (default: BUILD/host/app/voltwise-test)")
    parser.add_argument("--variant", action="append", default=[], metavar="LABEL:NAME=VALUE,...",
                        help="also start the app with these environment variables")
    parser.add_argument("--other-app", action="append", default=[], metavar="LABEL=PATH",
                        help="also start this build of the app")
    args = parser.parse_args()
    app_dir = os.path.join(args.build, "host", "app")
    app = [args.app or os.path.join(app_dir, "voltwise-test"), "--report-first-paint"]
    programs = {
        "bare window": ([os.path.join(args.build, "host", "platform", "voltwise_bare_window")], {}),
        "voltwise": (app, {}),
    }
    for variant in args.variant:
        label, _, settings = variant.partition(":")
        programs[label] = (app, dict(item.split("=", 1) for item in settings.split(",") if item))
    for other in args.other_app:
        label, _, path = other.partition("=")
        programs[label] = ([path, "--report-first-paint"], {})
    results = {name: [] for name in programs}
    for round_number in range(args.rounds):
        for name, (command, extra_env) in programs.items():
            results[name].append(measure(command, extra_env))
        print(f"round {round_number + 1}/{args.rounds} done", file=sys.stderr)

    def first_paint(name):
        return statistics.median(row[0] for row in results[name])

    def median(name, process, field):
        """Median over the rounds (0 for a kind of process that program does not have)."""
        return statistics.median(row[1].get(process, {}).get(field, 0) for row in results[name])

    def memory(name, process, field):
        """As median, in MiB."""
        return median(name, process, field) / 1024

    width = max(14, *(len(name) + 2 for name in programs))
    print(f"{'':{width}}{'first paint':>14}{'memory (PSS)':>16}{'memory (USS)':>16}"
          f"{'memory (RSS)':>16}{'processes':>11}")
    for name in programs:
        print(f"{name:{width}}{first_paint(name):>11.0f} ms{memory(name, 'all', 'Pss'):>12.1f} MiB"
              f"{memory(name, 'all', 'Uss'):>12.1f} MiB{memory(name, 'all', 'Rss'):>12.1f} MiB"
              f"{median(name, 'all', 'count'):>11.0f}")

    def ratio(name, column):
        if column == "first paint":
            return first_paint(name) / first_paint("bare window")
        return memory(name, "all", column) / memory("bare window", "all", column)

    for name in programs:
        if name != "bare window":
            print(f"ratio {name}/bare: first paint {ratio(name, 'first paint'):.2f} (goal <= 1.3), "
                  f"memory PSS {ratio(name, 'Pss'):.2f} (goal <= 1.15) / USS {ratio(name, 'Uss'):.2f}"
                  f" / RSS {ratio(name, 'Rss'):.2f}")

    # Where the memory is: each kind of process, PSS in MiB split by kind of page.
    processes = sorted({process for rows in results.values() for row in rows
                        for process in row[1] if process != "all"},
                       key=lambda p: -memory("voltwise", p, "Pss"))
    print(f"\nPSS per process, MiB (anonymous / file / shared memory; median of {args.rounds}), then USS")
    print(f"{'':18}" + "".join(f"{name:>{max(len(name), 26) + 2}}" for name in programs))
    for process in processes:
        cells = []
        for name in programs:
            count = median(name, process, "count")
            cells.append("-" if count == 0 else
                         f"{memory(name, process, 'Pss'):.1f} ({memory(name, process, 'Pss_Anon'):.0f}/"
                         f"{memory(name, process, 'Pss_File'):.0f}/{memory(name, process, 'Pss_Shmem'):.0f})"
                         + (f" x{count:.0f}" if count > 1 else "")
                         + f" {memory(name, process, 'Uss'):.0f}")
        print(f"{process:18}" + "".join(f"{cell:>{max(len(name), 26) + 2}}"
                                        for name, cell in zip(programs, cells)))

    executable = os.path.join(app_dir, "voltwise")
    with tempfile.NamedTemporaryFile() as stripped:
        subprocess.run(["strip", "-o", stripped.name, executable], check=True)
        stripped_size = os.path.getsize(stripped.name)
    print(f"voltwise executable: {os.path.getsize(executable) / 1e6:.2f} MB as built, "
          f"{stripped_size / 1e6:.2f} MB stripped (goal <= 5 MB)")


if __name__ == "__main__":
    main()
