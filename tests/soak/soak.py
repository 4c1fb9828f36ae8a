#!/usr/bin/python3
"""A long randomized run of the real program on real pages, driven through
the X server as a user does and read through AT-SPI as a screen reader does.
Started by scripts/soak, which puts it in a network namespace of its own."""

import argparse
import collections
import json
import os
import random
import shutil
import sys
import time

import session as sessions
from session import brief
from corpus_server import CorpusServer

# What the user does, and how often, relatively.
WEIGHTS = [
    ("type_address", 14), ("type_in_page", 6), ("click_link", 14), ("click_page", 4), ("scroll", 8), ("hover", 3),
    ("navigate_toolbar", 9), ("navigate_menu", 8), ("text_size_menu", 3), ("text_size_toolbar", 3),
    ("escape_menu", 3), ("save_as", 3), ("print_preview", 2), ("page_setup", 2), ("open_in_new_window", 3),
    ("close_separate_window", 6), ("about_box", 2), ("resize", 3), ("kill_web_process", 1),
    ("open_from_page", 1), ("wait_a_moment", 1),
]
DRAWS = 6  # random numbers drawn for every action, whatever it uses
HISTORY = 50
HUB_TITLE = "长跑首页"


def parse():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--minutes", type=float, default=3.0)
    p.add_argument("--seed", type=int, default=20)
    p.add_argument("--replay", action="store_true", help="repeat the failed run of this seed up to its failure")
    p.add_argument("--keep-going", action="store_true",
                   help="report each failure and go on while the program runs (for long runs that count them)")
    p.add_argument("--program", required=True, help="the browser, opening the address given as its argument")
    p.add_argument("--out", required=True, help="folder for the run's files and reports")
    return p.parse_args()


class Run:
    def __init__(self, args):
        import actions
        import dialog_actions
        self.table = [(name, weight, getattr(actions, name, None) or getattr(dialog_actions, name))
                      for name, weight in WEIGHTS]
        self.args = args
        self.rng = random.Random(args.seed)
        self.folder = os.path.join(args.out, "seed-%d" % args.seed)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.history = collections.deque(maxlen=HISTORY)
        self.counts = collections.Counter()
        self.text_size = None
        self.save_count = self.download_count = self.crashes_caused = 0
        self.key_delays, self.pss_samples, self.stderr_lines, self.told = [], [], [], []
        self.engine_criticals = []
        self.figures = {}
        self.failures = []

    # --- set-up ------------------------------------------------------------------

    def start(self):
        from checks import Checks
        from reader import Reader
        from screen import Screen
        from user import User
        self.server = CorpusServer(self.folder)
        self.pages = self.server.pages()
        self.odd_paths = self.server.odd_paths()
        self.session = sessions.Session(self.folder, self.args.program, self.server.url("/"))
        self.session.start_desktop()
        self.session.start_program()
        self.screen = Screen(self.session.display)
        self.reader = Reader(self.session.app.pid)
        self.user = User(self.screen, self.reader, self.session)
        if not self.reader.wait(lambda: self.user.caption() == HUB_TITLE, 60):
            raise RuntimeError("the first page never showed")
        self.checks = Checks(self)

    # --- between actions -----------------------------------------------------------

    def sweep_dialogs(self):
        """Answers what the program asks or tells by itself (a download's
        destination, a failure it reports), as a user would, until it has
        nothing more to say."""
        answered = []
        for _ in range(8):
            dialogs = [w for w in self.user.others() if w.dialog]
            if not dialogs:
                break
            for w in dialogs:
                answered.append(w.name)
                self.answer(w)
        self.told.extend(answered)
        return answered

    def answer(self, w):
        self.user.focus(w)
        if w.name == "保存下载的文件":
            self.download_count += 1
            self.screen.key("ctrl+a")
            self.screen.type(os.path.join(self.session.saves, "download-%d" % self.download_count))
            self.screen.key("Return")
        else:
            self.screen.key("Return")
        if not self.user.wait_gone(w.id, 5):
            self.screen.key("Escape")
            self.user.wait_gone(w.id, 5)
        # A download that fails soon after tells so in a dialog of its own.
        self.reader.pump(1.0 if w.name == "保存下载的文件" else 0.2)

    def recover(self):
        """After a failure in a run that goes on: nothing left open but windows."""
        from user import Unexpected
        try:
            self.sweep_dialogs()
            self.user.close_menus()
        except Unexpected:
            pass

    def stop_a_hanging_load(self):
        self.user.focus_main()
        self.user.click(self.reader.button("停止"))

    def quiet_pss_kib(self):
        """The tree's PSS on the first page with nothing else open, once the
        page has settled: the same state at the end of the warm-up and of
        the run, so that the two compare."""
        from dialog_actions import close_window
        for w in self.user.others():
            close_window(self, w, 0.9)
        self.user.click_address_box()
        self.screen.key("ctrl+a")
        self.screen.type(self.server.url("/"))
        self.screen.key("Return")
        self.reader.wait(lambda: self.user.caption() == HUB_TITLE, 30)
        samples = []
        for _ in range(5):
            self.reader.pump(1.0)
            samples.append((self.session.tree_pss_kib(), self.session.pss_by_process_kib()))
        samples.sort(key=lambda s: s[0])
        total, parts = samples[len(samples) // 2]
        self.figures.setdefault("pss_parts", []).append(
            ", ".join("%s %d" % (name, kib // 1024) for name, kib in sorted(parts.items())))
        kinds = sessions.pss_by_kind_kib(self.session.app.pid)
        self.figures.setdefault("pss_window_kinds", []).append(
            ", ".join("%s %d" % (name, kib // 1024) for name, kib in sorted(kinds.items())))
        return total

    # --- the run -----------------------------------------------------------------------

    def choose(self):
        total = sum(w for _, w, _ in self.table)
        x = self.rng.random() * total
        for name, weight, fn in self.table:
            x -= weight
            if x < 0:
                break
        return name, fn, [self.rng.random() for _ in range(DRAWS)]

    def loop(self, deadline, limit):
        from user import Unexpected
        from reader import Gone
        # The warm-up lasts until the caches of the engine, cairo and GTK have
        # filled with use: in the 60-minute runs the window's heap grew for
        # some 15 minutes and then levelled off. A quarter of the run, at
        # least 30 s and at most 15 minutes.
        warmup_end = time.monotonic() + min(max((deadline - time.monotonic()) / 4, 30), 900)
        index = 0
        while time.monotonic() < deadline and (limit is None or index < limit):
            if self.checks.pss_bound_kib is None and time.monotonic() > warmup_end:
                self.set_pss_bound()
            name, fn, draws = self.choose()
            self.sweep_dialogs()
            mark = len(self.reader.status_log)
            started = time.monotonic()
            try:
                what = fn(self, draws)
                self.reader.pump(0.3)
                invariant, problem, target = self.checks.after_action(mark)
            except Unexpected as e:
                what, invariant, problem = name, "expected state", str(e)
            except Gone as e:
                what, invariant, problem = name, "running", str(e)
            self.counts[name] += 1
            statuses = [t for _, t in self.reader.status_log[mark:]]
            self.history.append("#%d %6.1fs %s (%.1f s) [%s]" % (
                index, started - self.t0, what, time.monotonic() - started, " | ".join(statuses[-4:])))
            if self.args.replay:
                print(self.history[-1], flush=True)
            # Every action, with the clock's time, to line up with what was
            # watched beside the run.
            with open(os.path.join(self.folder, "actions.log"), "a") as log:
                log.write("%.1f %s\n" % (time.time(), self.history[-1]))
            index += 1
            if invariant:
                self.failures.append((index - 1, invariant, problem))
                self.failed(index - 1, what, invariant, problem)
                if not (self.args.keep_going and self.session.program_running()):
                    return False
                self.checks.baseline = self.checks.files()  # each stray file is told once
                self.recover()
        self.figures["actions"] = index
        return True

    def set_pss_bound(self):
        quiet = self.quiet_pss_kib()
        peak = max(self.pss_samples) if self.pss_samples else quiet
        # Pages differ a lot in what they cost; the bound catches growth that
        # never ends, not a big page.
        self.checks.pss_bound_kib = max(2 * peak, quiet + 768 * 1024)
        self.figures.update(pss_warmup_kib=quiet, pss_warmup_peak_kib=peak, pss_bound_kib=self.checks.pss_bound_kib)

    def failed(self, index, what, invariant, problem):
        shot = os.path.join(self.folder, "failure-%d.png" % index)
        self.screen.screenshot(shot)
        record = {"seed": self.args.seed, "actions": index + 1, "minutes": self.args.minutes}
        with open(os.path.join(self.args.out, "failure-%d.json" % self.args.seed), "w") as f:
            json.dump(record, f)
        print("\nSOAK FAILED: seed %d, action #%d: %s" % (self.args.seed, index, what))
        print("invariant: %s: %s" % (invariant, brief(problem, 600)))
        print("last %d actions:" % len(self.history))
        for line in self.history:
            print("  " + line)
        print("screenshot: %s" % shot)
        print("program's standard error: %s" % self.session.stderr_path)
        print("repeat with: scripts/soak --seed %d --replay" % self.args.seed)
        self.figures.update(actions=index + 1)

    def finish(self):
        """Ends the program as a user does, from the menu, and checks it goes
        cleanly."""
        from dialog_actions import close_window
        self.figures["pss_end_kib"] = self.quiet_pss_kib()
        for w in self.user.others():
            close_window(self, w, 0.9)
        self.user.open_menu("&F.文件", False)
        self.user.click(self.reader.menu_item("&X.退出", within="&F.文件"))
        try:
            status = self.session.app.wait(timeout=30)
        except Exception:
            return "the program did not end within 30 s of 退出"
        self.checks.criticals()
        leftover = self.checks.files() - self.checks.baseline
        if status != 0:
            return "the program ended with status %d" % status
        if leftover:
            return "the program left files: %s" % sorted(leftover)[:5]
        return None


def main():
    args = parse()
    if not sessions.only_loopback():
        sys.exit("soak: run me through scripts/soak, which gives me a network of my own (loopback only)")
    sessions.bring_up_loopback()
    limit = None
    if args.replay:
        path = os.path.join(args.out, "failure-%d.json" % args.seed)
        if os.path.exists(path):
            with open(path) as f:
                record = json.load(f)
            limit, args.minutes = record["actions"], max(record["minutes"], 1.0) * 4
            print("soak: replaying seed %d up to its failure at action #%d" % (args.seed, limit - 1))
        else:
            print("soak: no failure recorded for seed %d; running it again" % args.seed)
    run = Run(args)
    ok = False
    try:
        run.t0 = time.monotonic()
        run.start()
        ok = run.loop(run.t0 + args.minutes * 60, limit) and not run.failures
        if run.session.program_running():
            problem = run.finish()
            if problem:
                print("\nSOAK FAILED at the end: %s" % problem)
                ok = False
    finally:
        report(run, ok)
        run.session.stop() if hasattr(run, "session") else None
        run.server.stop() if hasattr(run, "server") else None
    if ok:
        shutil.rmtree(os.path.join(run.folder, "home"), ignore_errors=True)
    sys.exit(0 if ok else 1)


def report(run, ok):
    f = run.figures
    mib = lambda k: "%d MiB" % (f[k] // 1024) if k in f else "-"  # noqa: E731
    delays = sorted(run.key_delays)
    lines = [
        "soak: seed %d, %.1f minutes, %s" % (run.args.seed, (time.monotonic() - run.t0) / 60, "passed" if ok else "FAILED"),
        "  actions done: %d (%s)" % (f.get("actions", 0), ", ".join("%s %d" % kv for kv in run.counts.most_common())),
        "  pages seen: %d; web processes killed: %d; dialogs the program raised itself: %d" % (
            run.server.pages_seen() if hasattr(run, "server") else 0, run.crashes_caused, len(run.told)),
        "  key answered: median %.0f ms, slowest %.0f ms" % (
            1000 * delays[len(delays) // 2] if delays else 0, 1000 * delays[-1] if delays else 0),
        "  PSS: after warm-up %s (peak %s, bound %s), at the end %s" % (
            mib("pss_warmup_kib"), mib("pss_warmup_peak_kib"), mib("pss_bound_kib"), mib("pss_end_kib")),
        "  invariant failures: %d%s" % (len(run.failures), "".join(
            "\n    #%d %s: %s" % (i, inv, brief(p)) for i, inv, p in run.failures)),
        "  PSS by process (MiB), after warm-up and at the end: %s" % " / ".join(f.get("pss_parts", [])),
        "  the window's process by kind (MiB), after warm-up and at the end: %s" % " / ".join(
            f.get("pss_window_kinds", [])),
        "  standard error: %d lines; criticals of other libraries in the engine's processes: %d%s" % (
            len(run.stderr_lines), len(run.engine_criticals),
            "".join("\n    " + brief(line) for line in sorted(set(run.engine_criticals)))),
    ]
    text = "\n".join(lines)
    print(text)
    with open(os.path.join(run.folder, "report.txt"), "w") as out:
        out.write(text + "\n")
        out.write("\n".join(run.history) + "\n")


if __name__ == "__main__":
    main()
