"""The processes of a benchmark run: a program's whole process tree (CPU,
PSS, ending it), and whether the machine is quiet enough to measure on."""

import os
import signal
import subprocess
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    # The command name may hold spaces and parentheses; the fields follow the last ")".
    return text[text.rindex(")") + 2:].split()


def _start_time(pid, running=False):
    """The process's start time, or None when it is gone (or, with `running`,
    has ended and waits as a zombie for its parent to collect it)."""
    try:
        fields = _stat_fields(pid)
        if running and fields[0] == "Z":
            return None
        return int(fields[19])
    except (OSError, ValueError, IndexError):
        return None


class ProcessTree:
    """A program and every process it started. Remembers each process it has
    seen (by pid and start time, so that a reused pid is never taken for it)
    so that none outlives the run."""

    def __init__(self, root):
        self.root = root
        self.seen = {}

    def pids(self):
        children = {}
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                ppid = int(_stat_fields(name)[1])
            except (OSError, ValueError, IndexError):
                continue
            children.setdefault(ppid, []).append(int(name))
        tree, todo = [], [self.root]
        while todo:
            pid = todo.pop()
            tree.append(pid)
            todo.extend(children.get(pid, []))
        for pid in tree:
            self.seen.setdefault(pid, _start_time(pid))
        return tree

    def pss_kib(self):
        total = 0
        for pid in self.pids():
            try:
                with open(f"/proc/{pid}/smaps_rollup") as f:
                    for line in f:
                        if line.startswith("Pss:"):
                            total += int(line.split()[1])
                            break
            except OSError:
                pass  # gone in the meantime
        return total

    def cpu_ticks(self):
        total = 0
        for pid in self.pids():
            try:
                fields = _stat_fields(pid)
                total += int(fields[11]) + int(fields[12])  # utime, stime
            except (OSError, ValueError, IndexError):
                pass
        return total

    def thread_cpu_ns(self):
        """CPU time of each thread of the tree, in nanoseconds, as the
        scheduler counts it (/proc/PID/task/TID/schedstat): exact, where
        utime and stime come in 10 ms ticks. Keyed by (pid, start time, tid),
        so that what a span spent is the sum of the differences between two
        of these (see cpu_ns_between)."""
        times = {}
        for pid in self.pids():
            try:
                tasks = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue  # gone in the meantime
            for tid in tasks:
                try:
                    with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                        times[(pid, self.seen.get(pid), int(tid))] = int(f.read().split()[0])
                except (OSError, ValueError, IndexError):
                    pass
        return times

    @staticmethod
    def cpu_ns_between(before, after):
        """What the threads spent from one thread_cpu_ns() to another: a
        thread that has ended meanwhile is not counted (its last moments are
        lost; an idle engine's pool threads end so), one that has started is
        counted whole."""
        return sum(ns - before.get(key, 0) for key, ns in after.items())

    def alive(self):
        # A process whose parent has already ended is a zombie until the
        # system's first process collects it, which can take more than a
        # second: it has ended, and holds neither memory nor a core.
        return [pid for pid, started in self.seen.items()
                if started is not None and _start_time(pid, running=True) == started]

    def end(self, process, grace=5.0):
        """Asks the program to end, then ends whatever of the tree is left."""
        self.pids()
        if process.poll() is None:
            process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        deadline = time.monotonic() + grace
        while self.alive() and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid in self.alive():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + grace
        while self.alive() and time.monotonic() < deadline:
            time.sleep(0.05)


def machine_ticks():
    """(busy, total) CPU ticks of the whole machine since boot."""
    with open("/proc/stat") as f:
        fields = [int(x) for x in f.readline().split()[1:]]
    idle = fields[3] + fields[4]  # idle, iowait
    total = sum(fields[:8])
    return total - idle, total


# Shared libraries whose pages a run's PSS shares with any other process that
# maps them: another browser engine or another X server (its GLX loads the
# software GL stack) running beside the benchmark changes the figure.
SHARED_STACK = ("libwebkit2gtk-4.1", "libLLVM")


def foreign_stack_users():
    """Processes other than this benchmark's X server that map the engine or
    the GL stack."""
    ours = set()
    parent = os.getppid()  # xvfb-run's shell: its children are our X server and us
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if int(_stat_fields(name)[1]) == parent:
                    ours.add(int(name))
            except (OSError, ValueError, IndexError):
                pass
    users = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in ours or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/maps") as f:
                if any(lib in f.read() for lib in SHARED_STACK):
                    users.append(int(name))
        except OSError:
            pass
    return users


def wait_for_quiet(limit, threshold=0.10, window=0.25):
    """Waits, at most `limit` seconds, until no other work keeps the cores busy
    and no other process shares the engine's libraries: figures taken while a
    compiler or another engine runs on the two cores mean little. The cores
    are looked at over `window` seconds at a time (a quarter of a second is 50
    ticks of two cores; every run waits at least that long). Returns what was
    still in the way, empty when the machine is quiet."""
    deadline = time.monotonic() + limit
    while True:
        b0, t0 = machine_ticks()
        time.sleep(window)
        b1, t1 = machine_ticks()
        share = (b1 - b0) / max(1, t1 - t0)
        others = foreign_stack_users()
        in_the_way = []
        if share >= threshold:
            in_the_way.append(f"{100 * share:.0f} % of the cores busy")
        if others:
            in_the_way.append(f"{len(others)} other processes mapping the engine or GL libraries")
        if not in_the_way or time.monotonic() >= deadline:
            return in_the_way


def sleep_until(t):
    left = t - time.monotonic()
    if left > 0:
        time.sleep(left)
