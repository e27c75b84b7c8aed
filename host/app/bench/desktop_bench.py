#!/usr/bin/env python3
"""Start-up, memory and size of the desktop app, side by side with a bare WebKitGTK window.

Run under a display, after building the app and the baseline:
    cmake --build build --target voltwise voltwise-test voltwise_bare_window
    xvfb-run -a -s "-screen 0 1600x1000x24" python3 host/app/bench/desktop_bench.py build

Per round each program starts from a fresh home folder: (a) milliseconds from process start to
its first painted frame ("first-paint" on its output), (b) memory of the whole process tree (the
host and its WebKit web and network processes) 5 s after start, as PSS (shared pages split
between the processes that share them) and as plain RSS. (c) is the size of the `voltwise`
executable as built and stripped. Medians of the rounds; ratios against the bare window.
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


def memory_kib(pids):
    pss = rss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    key, value = line.split(":", 1) if ":" in line else ("", "")
                    if key == "Pss":
                        pss += int(value.split()[0])
                    elif key == "Rss":
                        rss += int(value.split()[0])
        except OSError:
            pass
    return pss, rss


def measure(command):
    home = tempfile.mkdtemp(prefix="voltwise-bench-")
    # A runtime folder of its own too: a copy of the app running on the desktop would otherwise
    # take the start as its own (one running copy per user) and show its window instead.
    os.mkdir(f"{home}/run", 0o700)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
               XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=f"{home}/run")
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
        pss, rss = memory_kib(tree)
        return first_paint, pss, rss, len(tree)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--app", help="the test build to start (default: BUILD/host/app/voltwise-test)")
    args = parser.parse_args()
    app_dir = os.path.join(args.build, "host", "app")
    programs = {
        "bare window": [os.path.join(args.build, "host", "platform", "voltwise_bare_window")],
        "voltwise": [args.app or os.path.join(app_dir, "voltwise-test"), "--report-first-paint"],
    }
    results = {name: [] for name in programs}
    for round_number in range(args.rounds):
        for name, command in programs.items():
            results[name].append(measure(command))
        print(f"round {round_number + 1}/{args.rounds} done", file=sys.stderr)

    def median(name, column):
        return statistics.median(row[column] for row in results[name])

    print(f"{'':14}{'first paint':>14}{'memory (PSS)':>16}{'memory (RSS)':>16}{'processes':>11}")
    for name in programs:
        print(f"{name:14}{median(name, 0):>11.0f} ms{median(name, 1) / 1024:>12.1f} MiB"
              f"{median(name, 2) / 1024:>12.1f} MiB{median(name, 3):>11.0f}")
    startup_ratio = median("voltwise", 0) / median("bare window", 0)
    pss_ratio = median("voltwise", 1) / median("bare window", 1)
    rss_ratio = median("voltwise", 2) / median("bare window", 2)
    print(f"ratio app/bare: first paint {startup_ratio:.2f} (goal <= 1.3), "
          f"memory PSS {pss_ratio:.2f} / RSS {rss_ratio:.2f} (goal <= 1.3)")

    executable = os.path.join(app_dir, "voltwise")
    with tempfile.NamedTemporaryFile() as stripped:
        subprocess.run(["strip", "-o", stripped.name, executable], check=True)
        stripped_size = os.path.getsize(stripped.name)
    print(f"voltwise executable: {os.path.getsize(executable) / 1e6:.2f} MB as built, "
          f"{stripped_size / 1e6:.2f} MB stripped (goal <= 5 MB)")


if __name__ == "__main__":
    main()
