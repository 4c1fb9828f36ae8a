"""The download row of the benchmarks: one 300 MB file from the loopback
server (/big/N, an attachment sent as fast as the client takes it), saved

  ours    by the browser (vesko_shell opening the file's address), its save
          dialog answered with Return: from the moment the browser makes its
          temporary file beside the target, just before it gives the engine
          that destination, until the file takes its own name, which the
          browser does when the engine says the download is complete, in the
          same turn as its window shows the end;
  floor   by bench/download_floor, a bare view with the sandbox on that saves
          it with no window of its own: from giving the engine the
          destination to the engine's "finished";
  curl    for reference: `curl -o FILE`, from launch to exit.

Each run in a fresh HOME and session bus, interleaved ours / floor / curl,
after a wait for a quiet machine; the file goes with the run's folder. Also
the CPU time of the whole process tree over the same span (ours and floor
from /proc, curl from its own rusage). `scripts/bench --only-download` runs
this row alone and puts its section into RESULTS.md, leaving the rest as it
was.
"""

import os
import resource
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import loopback_server
from processes import CLK_TCK, ProcessTree, wait_for_quiet
import run_bench

SIZE = 300_000_000
NAME = "big.bin"
TARGET_RATIO = 1.10  # to the floor
HEADING = "## A 300 MB download"
DIALOG_TITLE = "保存下载的文件"
TIMEOUT = 120.0
POLL = 0.002  # s between looks at the folder
DIALOG_SETTLE = 0.3  # s from the save dialog's appearing to the first Return
PROGRAMS = ("ours", "floor", "curl")


class Run:
    """One program in a fresh HOME with its own session bus; `command` is
    given the HOME folder and answers the command line."""

    def __init__(self, command, extra_env=None, pipe=False):
        self.root, env = run_bench.fresh_environment(extra_env or {})
        self.bus = run_bench.SessionBus(env)
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        self.home = env["HOME"]
        self.target = os.path.join(self.home, NAME)
        self.log = open(os.path.join(self.root, "log.txt"), "w")
        self.process = subprocess.Popen(command(self.home), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE if pipe else self.log, stderr=self.log,
                                        env=env, cwd=self.home, text=True)
        self.tree = ProcessTree(self.process.pid)
        self.deadline = time.monotonic() + TIMEOUT

    def check_file(self):
        size = os.path.getsize(self.target)
        if size != SIZE:
            raise RuntimeError(f"the file has {size} bytes")

    def end(self, failed):
        if failed:
            subprocess.run(["import", "-window", "root", os.path.join(self.root, "screen.png")], check=False)
        self.tree.end(self.process)
        self.bus.end()
        self.log.close()
        if self.process.stdout:
            self.process.stdout.close()
        if failed or os.environ.get("VESKO_BENCH_KEEP"):
            print(f"bench: the run's files are kept in {self.root}", flush=True)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def measured(run, body):
    """body(run)'s figures; the run ends whatever happens."""
    failed = True
    try:
        result = body(run)
        failed = False
        return result
    finally:
        run.end(failed)


def poll(found, deadline, what):
    """The time `found()` first held, looking every POLL seconds."""
    while not found():
        if time.monotonic() > deadline:
            raise RuntimeError(what)
        time.sleep(POLL)
    return time.monotonic()


def find_dialog(run):
    while time.monotonic() < run.deadline:
        ids = run_bench.xdotool("search", "--onlyvisible", "--pid", str(run.process.pid), "--name", DIALOG_TITLE,
                                check=False).stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.05)
    raise RuntimeError("the save dialog did not appear")


def ours_body(run):
    dialog = find_dialog(run)

    def temporary():
        return any(n.startswith(f".{NAME}.") and n.endswith(".part") for n in os.listdir(run.home))

    # Return once the dialog has the focus and has been up for a moment: the
    # file chooser drops a key that comes in its first moments (a Return 0.1 s
    # after it was mapped was lost, one 0.2 s after it was taken, and each
    # lost one cost the 5 s wait below); again should it still have been lost.
    time.sleep(DIALOG_SETTLE)
    t0 = None
    while t0 is None:
        run_bench.xdotool("windowfocus", "--sync", dialog, check=False)
        run_bench.xdotool("key", "Return")
        try:
            t0 = poll(temporary, min(run.deadline, time.monotonic() + 5), "the save dialog took no answer")
        except RuntimeError:
            if time.monotonic() > run.deadline:
                raise
    c0 = run.tree.cpu_ticks()
    t1 = poll(lambda: os.path.exists(run.target), run.deadline, "the download did not complete")
    c1 = run.tree.cpu_ticks()
    run.check_file()
    return {"time": t1 - t0, "cpu": (c1 - c0) / CLK_TCK}


def floor_body(run):
    """The floor tells its moments on its standard output (see download_floor.c)."""
    times, ticks = {}, {}
    while "finished" not in times:
        left = run.deadline - time.monotonic()
        if left <= 0 or not select.select([run.process.stdout], [], [], left)[0]:
            raise RuntimeError("the floor's download did not finish")
        line = run.process.stdout.readline()
        if not line:
            raise RuntimeError("the floor ended before its download finished")
        what, _, when = line.strip().partition(" ")
        if what == "failed":
            raise RuntimeError(f"the floor's download failed: {when}")
        times[what], ticks[what] = float(when), run.tree.cpu_ticks()
    run.check_file()
    return {"time": times["finished"] - times["destination"],
            "cpu": (ticks["finished"] - ticks["destination"]) / CLK_TCK}


def run_curl(url, folder):
    target = os.path.join(folder, NAME)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    subprocess.run(["curl", "--silent", "--show-error", "--output", target, url], check=True, timeout=TIMEOUT)
    t1 = time.monotonic()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    size = os.path.getsize(target)
    os.remove(target)
    if size != SIZE:
        raise RuntimeError(f"curl's file has {size} bytes")
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return {"time": t1 - t0, "cpu": cpu}


def run_one(name, url, build, folder):
    bench = os.path.join(os.path.abspath(build), "bench")
    if name == "ours":
        return measured(Run(lambda home: [os.path.join(bench, "vesko_shell"), url]), ours_body)
    if name == "floor":
        return measured(Run(lambda home: [os.path.join(bench, "download_floor"), "--sandbox", url,
                                          os.path.join(home, NAME)],
                            dict(run_bench.BEST_RENDERER), pipe=True), floor_body)
    return run_curl(url, folder)


def measure(build, rounds, quiet_wait):
    """{program: [figures of each round]}, round 0 included (it is discarded
    in the report), with the runs that failed and were run again, and the
    runs started on a machine that was not quiet."""
    # The server in a process of its own: in this one it would share the
    # interpreter's lock with the driver, which watches the browser's folder.
    server = subprocess.Popen([sys.executable, loopback_server.__file__, "--named-pages-only"],
                              stdout=subprocess.PIPE, text=True)
    url = f"http://127.0.0.1:{server.stdout.readline().strip()}{loopback_server.BIG_PREFIX}{SIZE}"
    folder = tempfile.mkdtemp(prefix="vesko-bench-curl-")
    results = {name: [] for name in PROGRAMS}
    failures, not_quiet = [], []
    try:
        for rnd in range(rounds):
            for name in run_bench.turned(PROGRAMS, rnd):
                in_the_way = wait_for_quiet(quiet_wait)
                if in_the_way:
                    not_quiet.append(f"round {rnd} {name}: {', '.join(in_the_way)}")
                try:
                    r = run_one(name, url, build, folder)
                except (RuntimeError, subprocess.SubprocessError) as e:
                    print(f"bench: download {name} {rnd} failed: {e}; running it again", flush=True)
                    failures.append(f"{name} {rnd}: {e}")
                    r = run_one(name, url, build, folder)
                results[name].append(r)
                print(f"bench: round {rnd}{' (discarded)' if rnd == 0 else ''} download {name}: "
                      f"{r['time']:.3f} s, CPU {r['cpu']:.2f} s", flush=True)
    finally:
        server.terminate()
        server.wait()
        server.stdout.close()
        shutil.rmtree(folder, ignore_errors=True)
    return results, failures, not_quiet


def section(results, failures, not_quiet):
    """The section of RESULTS.md, from its heading on."""
    kept = {name: runs[1:] for name, runs in results.items()}

    def cell(name, key):
        values = [r[key] for r in kept[name]]
        if not values:
            return "–"
        return f"{statistics.median(values):.3f} s ({min(values):.3f} – {max(values):.3f})"

    def median(name, key):
        values = [r[key] for r in kept[name]]
        return statistics.median(values) if values else None

    lines = [HEADING, "",
             f"{SIZE:,} bytes from 127.0.0.1, saved into a fresh home folder: through the browser (its save "
             "dialog answered with Return), through the floor (`bench/download_floor`: the bare view with the "
             "sandbox on, as the best floor, that saves it with no window of its own) and with curl for "
             f"reference. {len(next(iter(results.values())))} rounds, the first discarded, interleaved, each "
             "round starting one program further on; figures "
             "are median (min – max).", "",
             "| figure | ours | floor | curl | ours ÷ floor | target | holds |",
             "|---|---|---|---|---|---|---|"]
    for key, caption in (("time", "time (destination given → file complete)"),
                         ("cpu", "CPU time of the process tree over that time")):
        ours, floor = median("ours", key), median("floor", key)
        ratio = f"{ours / floor:.2f}" if ours is not None and floor else "–"
        target, holds = "", ""
        if key == "time" and ours is not None and floor:
            target, holds = f"≤ {TARGET_RATIO:.2f} × floor", "yes" if ours <= TARGET_RATIO * floor else "no"
        lines.append(f"| {caption} | {cell('ours', key)} | {cell('floor', key)} | {cell('curl', key)} | "
                     f"{ratio} | {target} | {holds} |")
    if not_quiet:
        runs = sum(len(r) for r in results.values())
        lines += ["", f"Runs started on a machine that was not quiet, after the wait: {len(not_quiet)} of {runs} "
                  f"(the first: {not_quiet[0]})."]
    if failures:
        lines += ["", "Runs that failed and were run again: " + "; ".join(failures) + "."]
    lines += ["", "Ours: from the browser's temporary file beside the target (made just before it gives the engine "
              "the destination) until the file takes its own name (when the engine says the download is "
              "complete, in the same turn as its window shows the end), both seen in the folder (looked at "
              "every 2 ms). Floor: from giving the engine the destination to its \"finished\", as it tells "
              "them. Curl: launch to exit. CPU: user and system time of the program and every process it "
              "started, over the same span (curl: its own)."]
    return lines
