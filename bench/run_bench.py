"""Runs the browser (vesko_shell) and three floors (bare web views) against
loopback pages, interleaved, and writes bench/RESULTS.md (see bench_report).

The floors: one with the engine's defaults; the best floor, the same view
with the sandbox on (as the browser always has it) and the renderer settings
that measure best on this machine (today: the DMA-BUF renderer off); and the
windowed floor, the best floor's view in a plain gtkmm window (as the
browser's is) with the chrome a browser's window has (menu bar, toolbar,
address row, status bar: see windowed_floor.cpp), with the same renderer
settings. The browser's targets are
to the windowed floor. The pages: a generated one and real ones
(real_pages.py), all with the beacon script at the top of their <head>; and
a page of Chinese text that does not name its encoding (the browser and the
best floor only; see loopback_server).

Run it under an X server (scripts/bench starts one Xvfb for the whole run).
Each run starts the program with a fresh HOME, XDG folders and TMPDIR and its
own session bus, waits first for a quiet machine, and goes through, in one
process:

  ready         launch -> the first page's onload (its beacon)
  first content launch -> the page's first contentful paint (the engine's
                paint timing entry, sent by the beacon)
  first frame   launch -> two animation frames after that onload (its beacon)
  memory        PSS of the whole process tree, 1 s after ready
Generated page only:
  idle          CPU time of the tree over 20 s, from 12 s after ready (when
                the Address box's caret has stopped blinking), counted by the
                scheduler in nanoseconds; the browser and the best floor,
                whose idle is what the engine alone spends
  navigate      a further page asked for -> its onload, three times a run
                (three pages in turn), the median over every navigation of
                the kept rounds. Ours: the address is typed into the Address
                box with xdotool, then the clock starts and Return is sent
                from the driver's own connection to the X server (XTEST, as
                xdotool sends keys). Floors: the clock starts, then the floor
                is told "load ADDRESS" on its standard input (load_uri)
  growth        200 further navigations over the 20 pages: the first 20, then
                180 more, each run as a chain in which every page opens the
                next from its onload (only a chain's first page is typed in).
                PSS after all 200 minus PSS after the first 20, each read 1 s
                after the last onload of its chain; the browser only
The page that does not name its encoding, instead of the figures above:
  ready         launch -> the onload of its last read: a program may read it
                again in another encoding. Taken once every read the server
                saw has reported its onload and nothing more has come for 1 s
  reads         how many times the server was asked for the page
  read as       the encoding of the last read (document.characterSet)
"""

import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_report  # noqa: E402
import loopback_server  # noqa: E402
from processes import ProcessTree, machine_ticks, sleep_until, wait_for_quiet  # noqa: E402
import real_pages  # noqa: E402

BEACON_TIMEOUT = 30.0
NAV_TIMEOUT = 8.0
# Navigations a run times: one alone spreads from 64 to 286 ms here, for
# every program alike.
NAVIGATIONS = 3
GROWTH_TIMEOUT = 120.0
GROWTH_FIRST = 20
GROWTH_ALL = 200
# Twenty seconds: an idle web process wakes about once in that time for a
# few milliseconds of its own work (the engine's, in every program alike), so
# a shorter span would hold that wake or not by chance. Counted exactly (the
# scheduler's nanoseconds): in 10 ms ticks, 0.05 % was one tick.
IDLE_SECONDS = 20.0
# The Address box's caret blinks for 10 s after the last key (GTK's default);
# seen on the screen, its last blink is 10.8 s after ready.
IDLE_FROM = 12.0
# How long nothing more must come before a page that may be read again is
# taken to be done.
SETTLE = 1.0


# --- how a page is opened -----------------------------------------------------

def xdotool(*args, check=True):
    return subprocess.run(["xdotool", *args], check=check, capture_output=True, text=True, timeout=30)


def focus_window_of(process):
    """Gives the program's window the keyboard focus, as a user's click
    would (there is no window manager to do it)."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--pid", str(process.pid), check=False)
        ids = found.stdout.split()
        if ids:
            xdotool("windowfocus", "--sync", ids[-1])
            return
        time.sleep(0.05)
    raise RuntimeError("the program's window did not appear")


class XKeys:
    """Keys sent through the XTEST extension on the driver's own connection to
    the X server, as xdotool sends them but without starting a process: a
    clock started just before one measures the key's way to the program, not
    xdotool's start-up (several milliseconds, where the floors' line takes a
    pipe). libXtst comes with xdotool."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display for the driver's keys")

    def press(self, name):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class AddressBoxDriver:
    """Opens pages as a user does: the Address box (focused at start), select
    all, type, Return."""

    def __init__(self, process):
        self.process = process
        self.keys = None

    def attach(self):
        focus_window_of(self.process)
        self.keys = self.keys or XKeys()

    def type_address(self, url):
        xdotool("key", "ctrl+a", "type", "--delay", "2", url)

    def submit(self):
        self.keys.press("Return")

    def close(self):
        if self.keys:
            self.keys.close()

    def open(self, url):
        # "type" takes every argument after it as text: Return goes on its own.
        xdotool("key", "ctrl+a", "type", "--delay", "1", url)
        xdotool("key", "Return")


class StdinDriver:
    """The floor's way: a "load ADDRESS" line, run as webkit_web_view_load_uri()."""

    def __init__(self, process):
        self.process = process
        self.pending = None

    def attach(self):
        focus_window_of(self.process)  # as for the browser, so that both are the active window

    def type_address(self, url):
        self.pending = url

    def submit(self):
        self.process.stdin.write(f"load {self.pending}\n".encode())
        self.process.stdin.flush()

    def open(self, url):
        self.type_address(url)
        self.submit()

    def close(self):
        pass


# --- one run -----------------------------------------------------------------

def fresh_environment(base):
    """A private HOME, XDG folders and TMPDIR, all under one new folder."""
    root = tempfile.mkdtemp(prefix="vesko-bench-")
    env = dict(os.environ)
    for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                "XDG_RUNTIME_DIR", "TMPDIR"):
        path = os.path.join(root, key.lower())
        os.makedirs(path, mode=0o700)
        env[key] = path
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    env.update(base)
    return root, env


class SessionBus:
    """A private session bus for one run, as a desktop session has. Without
    one, GLib would start a bus for the whole X display on first use, and the
    accessibility bus it brings would point every later run at the first
    run's (deleted) runtime folder."""

    def __init__(self, env):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.tree = ProcessTree(self.process.pid)
        self.address = self.process.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def end(self):
        self.tree.end(self.process, grace=2.0)
        self.process.stdout.close()


def settled_reads(beacons, run_id, seq):
    """(onload times, request times) of a page that may be read more than
    once, when every read asked for since the last onload has reported its
    own and neither has come for SETTLE seconds."""
    while True:
        loads, requests = beacons.all("load", run_id, seq), beacons.all("request", run_id, seq)
        if requests[-1] > loads[-1]:
            if beacons.wait("load", run_id, seq, BEACON_TIMEOUT, count=len(loads) + 1) is None:
                raise RuntimeError("the page, asked for again, never reported onload")
            continue
        quiet_from = max(loads[-1], requests[-1]) + SETTLE
        if time.monotonic() >= quiet_from:
            return loads, requests
        sleep_until(quiet_from)


def startup_marks(log_path, t_launch):
    """The moments of start-up that a program built with VESKO_STARTUP_MARKS
    wrote ("vesko-startup MICROSECONDS CPU STEP", on the monotonic clock, and
    the CPU time its process had spent by then): ({step: ms after launch},
    {step: ms of CPU}); the first of each step (a web process started later
    marks again)."""
    marks, cpu = {}, {}
    try:
        with open(log_path, errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 3)
                if (len(parts) == 4 and parts[0] == "vesko-startup" and parts[1].isdigit()
                        and parts[2].isdigit()):
                    marks.setdefault(parts[3], int(parts[1]) / 1000.0 - t_launch * 1000.0)
                    cpu.setdefault(parts[3], int(parts[2]) / 1000.0)
    except OSError:
        pass
    return marks, cpu


def run_once(server, program, run_id, page=None, growth=False, idle=False):
    """One launch of a program on the generated page (page None), on a real
    page or on the page that does not name its encoding (their addresses on
    the server); navigation, idle and growth only on the generated page."""
    kind, path, extra_env = program["kind"], program["path"], program.get("env", {})
    root, env = fresh_environment(extra_env)
    bus = SessionBus(env)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
    log = open(os.path.join(root, "log.txt"), "w")
    seq = 0
    url = server.page_url(0, run_id, seq) if page is None else server.real_url(page, run_id, seq)
    result = {}
    failed = False
    m0 = machine_ticks()
    t_launch = time.monotonic()
    process = subprocess.Popen([path, *program.get("args", []), url], stdin=subprocess.PIPE if kind == "stdin" else subprocess.DEVNULL,
                               stdout=log, stderr=subprocess.STDOUT, env=env, cwd=env["HOME"])
    tree = ProcessTree(process.pid)
    driver = (StdinDriver if kind == "stdin" else AddressBoxDriver)(process)
    try:
        t_load = server.beacons.wait("load", run_id, seq, BEACON_TIMEOUT)
        if t_load is None:
            raise RuntimeError("the first page never reported onload")
        if page == loopback_server.UNLABELED_PATH:
            loads, requests = settled_reads(server.beacons, run_id, seq)
            result["ready"] = loads[-1] - t_launch
            result["reads"] = len(requests)
            result["read_as"] = server.beacons.value("encoding", run_id, seq) or "?"
            return result
        result["ready"] = t_load - t_launch
        result["request"] = server.beacons.wait("request", run_id, seq, 0) - t_launch
        t_content = server.beacons.wait("content", run_id, seq, BEACON_TIMEOUT)
        if t_content is None:
            raise RuntimeError("the first page never reported its first contentful paint")
        result["content"] = t_content - t_launch
        t_paint = server.beacons.wait("paint", run_id, seq, BEACON_TIMEOUT)
        if t_paint is None:
            raise RuntimeError("the first page never reported a frame")
        result["paint"] = t_paint - t_launch

        sleep_until(t_load + 1.0)
        result["memory"] = tree.pss_kib() / 1024.0

        if idle:
            sleep_until(max(t_load + IDLE_FROM, t_paint))
            c0, t0 = tree.thread_cpu_ns(), time.monotonic()
            time.sleep(IDLE_SECONDS)
            c1, t1 = tree.thread_cpu_ns(), time.monotonic()
            result["idle"] = 100.0 * ProcessTree.cpu_ns_between(c0, c1) / 1e9 / (t1 - t0)

        # What else ran on the machine from launch to here (the driver's own
        # share included): the figures' context.
        m1 = machine_ticks()
        result["others"] = 100.0 * max(0, (m1[0] - m0[0]) - tree.cpu_ticks()) / max(1, m1[1] - m0[1])
        if page is not None:
            return result

        driver.attach()
        result["navigate"], result["nav_request"] = [], []
        for _ in range(NAVIGATIONS):
            # The page before is done and its address written into the box
            # (after its onload) before the next is typed over it.
            server.beacons.wait("paint", run_id, seq, BEACON_TIMEOUT)
            time.sleep(0.2)
            seq += 1
            driver.type_address(server.page_url(seq, run_id, seq))
            time.sleep(0.3)
            t0 = time.monotonic()
            driver.submit()
            t1 = server.beacons.wait("load", run_id, seq, NAV_TIMEOUT)
            if t1 is None:
                raise RuntimeError(f"page {seq} never reported onload")
            result["navigate"].append((t1 - t0) * 1000.0)
            result["nav_request"].append((server.beacons.wait("request", run_id, seq, 0) - t0) * 1000.0)

        if growth:
            # Chains of page-driven navigations (see loopback_server): each
            # page, once loaded, opens the next, so that 200 navigations take
            # seconds rather than minutes of typing, with no race between the
            # typing and the window writing the finished page's address into
            # the box. Only each chain's first page is typed in (or load_uri'd).
            first = None
            for last in (seq + GROWTH_FIRST, seq + GROWTH_ALL):
                time.sleep(0.5)
                start = seq + 1
                driver.open(server.page_url(start, run_id, start, to=last))
                if server.beacons.wait("load", run_id, last, GROWTH_TIMEOUT) is None:
                    raise RuntimeError(f"navigation {last - 1} never reported onload")
                seq = last
                time.sleep(1.0)
                if first is None:
                    first = tree.pss_kib()
            result["growth"] = (tree.pss_kib() - first) / 1024.0
            result["growth_base"] = first / 1024.0
    except RuntimeError:
        failed = True
        subprocess.run(["import", "-window", "root", os.path.join(root, "screen.png")], check=False)
        raise
    finally:
        driver.close()
        if process.stdin:
            process.stdin.close()
        tree.end(process)
        bus.end()
        log.close()
        marks, cpu = startup_marks(os.path.join(root, "log.txt"), t_launch)
        if marks:
            result["marks"], result["marks_cpu"] = marks, cpu
        if failed or os.environ.get("VESKO_BENCH_KEEP"):
            print(f"bench: the run's files are kept in {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)
    return result


# --- the rounds ---------------------------------------------------------------

# The renderer settings of the best floor: those that measure best on this
# machine, a software-drawn one (no GPU).
BEST_RENDERER = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}


def programs_of(build):
    bench = os.path.join(os.path.abspath(build), "bench")
    return {
        "ours": {"kind": "address-box", "path": os.path.join(bench, "vesko_shell")},
        "best": {"kind": "stdin", "path": os.path.join(bench, "floor"), "args": ["--sandbox"],
                 "env": dict(BEST_RENDERER)},
        "floor": {"kind": "stdin", "path": os.path.join(bench, "floor")},
        "windowed": {"kind": "stdin", "path": os.path.join(bench, "windowed_floor"), "env": dict(BEST_RENDERER)},
    }


def programs_on(programs, path):
    """The programs run on a page: on the page that does not name its
    encoding, the browser and the best floor (what reading it costs the
    browser, against the engine alone); on the others, all."""
    if path == loopback_server.UNLABELED_PATH:
        return {name: programs[name] for name in ("ours", "best")}
    return programs


def turned(items, by):
    """`items` turned by `by` places: each round starts with the next program,
    so that no program always runs first, or always after the same one (the
    first run after another page's, or after a given program, may find the
    machine otherwise than the rest)."""
    items = list(items)
    if not items:
        return items
    by %= len(items)
    return items[by:] + items[:by]


def run_page(server, program, run_id, page, growth, idle, failures):
    try:
        return run_once(server, program, run_id, page, growth=growth, idle=idle)
    except RuntimeError as e:
        # Told, and run once more: a figure from a broken run means nothing.
        print(f"bench: {run_id} failed: {e}; running it again", flush=True)
        failures.append(f"{run_id}: {e}")
        return run_once(server, program, run_id + "again", page, growth=growth, idle=idle)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder with vesko_shell, floor, handlers_bench")
    parser.add_argument("--rounds", type=int, default=5, help="rounds on the pages, the first of them discarded")
    parser.add_argument("--download-rounds", type=int, default=5,
                        help="rounds of the 300 MB download, the first of them discarded")
    parser.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md"))
    parser.add_argument("--quiet-wait", type=float, default=20.0,
                        help="seconds to wait at most, before each run, for other work to stop")
    parser.add_argument("--growth-rounds", type=int, default=2,
                        help="kept rounds that also measure the browser's growth (half a minute each)")
    parser.add_argument("--idle-rounds", type=int, default=3,
                        help="kept rounds that also measure the idle CPU of the browser and the best floor (32 s each)")
    parser.add_argument("--no-real-pages", action="store_true")
    parser.add_argument("--no-unlabeled", action="store_true", help="leave out the page that does not name its encoding")
    parser.add_argument("--no-handlers", action="store_true")
    parser.add_argument("--no-frames", action="store_true", help="leave out the cost of the frame reports")
    parser.add_argument("--no-download", action="store_true", help="leave out the 300 MB download")
    parser.add_argument("--only-download", action="store_true",
                        help="the 300 MB download alone: its section of RESULTS.md is written, the rest kept")
    args = parser.parse_args()
    started = time.monotonic()
    programs = programs_of(args.build)

    download = None
    if not args.no_download:
        import download_bench  # it uses this module's helpers
        download = download_bench.section(*download_bench.measure(args.build, args.download_rounds,
                                                                   args.quiet_wait))
        if args.only_download:
            print(bench_report.write_section(args.results, download_bench.HEADING, download))
            return

    handlers = None
    if not args.no_handlers:
        out = os.path.join(tempfile.gettempdir(), "vesko_handlers_bench.json")
        subprocess.run([os.path.join(args.build, "bench", "handlers_bench"), f"--benchmark_out={out}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
        handlers = bench_report.handler_rows(out)

    frames = None
    if not args.no_frames:
        build = os.path.abspath(args.build)
        frames = subprocess.run([os.path.join(build, "bench", "frames_cost"),
                                 os.path.join(build, "lib", "vesko", "web-process"),
                                 os.path.join(build, "bench", "web-process-without-frame-reports")],
                                check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

    pages = [(bench_report.GENERATED, None)]
    if not args.no_real_pages:
        missing = real_pages.missing_pages()
        if missing:
            sys.exit("bench: real pages missing (scripts/bench installs them): " + ", ".join(missing))
        pages += real_pages.REAL_PAGES
    if not args.no_unlabeled:
        pages.append((bench_report.UNLABELED, loopback_server.UNLABELED_PATH))
    server = loopback_server.LoopbackServer().start()
    print(f"bench: serving on 127.0.0.1:{server.port}", flush=True)
    results = {(page, name): [] for page, path in pages for name in programs_on(programs, path)}
    failures, not_quiet = [], []
    for rnd in range(args.rounds):
        for page_index, (page, path) in enumerate(pages):
            for name, program in turned(programs_on(programs, path).items(), rnd + page_index):
                # Growth is the browser's own target; idle is measured for the
                # best floor too, as what the engine alone spends. Round 0 is
                # discarded.
                extra = path is None and name == "ours" and rnd > 0
                idle = path is None and name in ("ours", "best") and 0 < rnd <= args.idle_rounds
                run_id = f"{name}{rnd}p{page_index}"
                in_the_way = wait_for_quiet(args.quiet_wait)
                if in_the_way:
                    print(f"bench: the machine is not quiet ({', '.join(in_the_way)}); running anyway", flush=True)
                    not_quiet.append(f"round {rnd} {page} {name}: {', '.join(in_the_way)}")
                r = run_page(server, program, run_id, path, growth=extra and rnd <= args.growth_rounds,
                             idle=idle, failures=failures)
                results[(page, name)].append(r)
                shown = ", ".join(f"{k} {v:.3f}" if isinstance(v, float) else
                                  f"{k} {' '.join(f'{x:.1f}' for x in v)}" if isinstance(v, list) else f"{k} {v}"
                                  for k, v in r.items())
                print(f"bench: round {rnd}{' (discarded)' if rnd == 0 else ''} {page} {name}: {shown}", flush=True)
    server.stop()
    took = time.monotonic() - started
    print(f"bench: {took:.0f} s", flush=True)
    print(bench_report.write_report(args.results, results, pages, args, server, handlers, frames, download,
                                    failures, not_quiet, took, __doc__))


if __name__ == "__main__":
    main()
