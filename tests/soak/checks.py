"""The invariants, checked after every action. Each returns None when it
holds, else what is wrong."""

import os
import re
import time
import urllib.parse

from actions import TEXT_SIZES
from reader import GLib
from session import brief
from user import Unexpected

KEY_BOUND_S = 1.0
# From the last "正在转向" of a navigation to its "就绪"; a slow address of
# the corpus takes up to five seconds, the rest is room for a loaded machine.
READY_BOUND_S = 30.0
# From "就绪" to the caption showing the page's title (a page may retitle
# itself for a while after its load, as the hostile one does).
CAPTION_BOUND_S = 30.0
MAX_WINDOWS = 24
# The engine hands over at most a thousand UTF-16 units of a title, and the
# caption may shorten a long one further: such a caption is the title's
# beginning, maybe with a mark where it was cut.
LONG_TITLE = 500
CUT_MARKS = ("…", "\ufffd")
NAVIGATING = "正在转向 “"
READY = "就绪"
# GLib's message lines: "(program:pid): Domain-CRITICAL **: …", or without a
# domain "** (program:pid): CRITICAL **: …".
CRITICAL = re.compile(r"\((?P<who>[^():]*):(?P<pid>\d+)\): (?:(?P<domain>[\w-]+)-)?(?:CRITICAL|ERROR) \*\*")
# The toolkit's own domains: a critical of theirs from any process is ours to
# answer for. Other libraries' criticals in the engine's own processes (its
# network process's libsoup) are told in the report, not failed on.
TOOLKIT = re.compile(r"^(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO|Gio|Atk|Pango|GdkPixbuf|cairo)$")


def shortened(caption, title):
    if caption is None or len(title) < LONG_TITLE:
        return False
    for mark in CUT_MARKS:
        caption = caption[:-len(mark)] if caption.endswith(mark) else caption
        title = title[:-len(mark)] if title.endswith(mark) else title
    return len(caption) >= LONG_TITLE and (title.startswith(caption) or caption.startswith(title))


class Checks:
    def __init__(self, run):
        self.run = run
        self.stderr_offset = 0
        self.baseline = self.files()
        self.pss_bound_kib = None

    # --- the program runs and answers ---------------------------------------

    def running(self):
        if not self.run.session.program_running():
            return "the program is not running (exit status %s)" % self.run.session.app.poll()
        if not self.run.reader.alive():
            return "the program's window no longer answers AT-SPI"
        return None

    def answers_a_key(self):
        """A key in the Address box moves its caret within a second. A dialog
        the program raised by itself meanwhile (a download that failed) is
        answered first, as a user would, and the key tried again."""
        problem = self._key_in_address_box()
        if problem and self.run.sweep_dialogs():
            problem = self._key_in_address_box()
        return problem

    def _key_in_address_box(self):
        run = self.run
        run.sweep_dialogs()
        run.user.close_menus()
        if not run.user.click_address_box():
            return "the Address box is not on the screen"
        run.reader.pump(0.1)
        text = run.reader.address_text() or ""
        caret = run.reader.caret()
        if caret is None:
            return "the Address box has no caret"
        key, want = ("Home", 0) if caret > 0 or not text else ("End", len(text))
        if not text:
            key, want = "x", 1  # an empty box: a letter, taken back below
        started = time.monotonic()
        run.screen.key(key)
        moved = run.reader.wait(lambda: run.reader.caret() == want, 5, step=0.01)
        took = time.monotonic() - started
        if key == "x":
            run.screen.key("BackSpace")
        run.key_delays.append(took)
        if not moved:
            return "%s in the Address box was not answered within 5 s" % key
        if took > KEY_BOUND_S:
            # The machine's load tells a starved program from a stuck one.
            with open("/proc/loadavg") as f:
                load = f.read().split()[0]
            return "%s in the Address box took %.2f s (load average %s)" % (key, took, load)
        return None

    # --- states ------------------------------------------------------------------

    def back_forward_agree(self):
        r = self.run.reader
        for tip, item in (("后退", "&B.后退"), ("前进", "&F.前进")):
            on_bar = r.sensitive(r.button(tip))
            in_menu = r.sensitive(r.menu_item(item))
            if on_bar != in_menu:
                return "%s is %s on the toolbar but %s in the menu" % (
                    tip, "enabled" if on_bar else "greyed", "enabled" if in_menu else "greyed")
        return None

    def text_sizes(self):
        r = self.run.reader
        checked = [c for c in TEXT_SIZES if r.checked(r.menu_item(c, within="&T.字体"))]
        chosen = self.run.text_size
        if len(checked) > 1:
            return "%d text sizes are checked: %s" % (len(checked), ", ".join(checked))
        if chosen is not None and checked != [TEXT_SIZES[chosen]]:
            return "the text size chosen last was %s, the menu checks %s" % (TEXT_SIZES[chosen], checked or "none")
        return None

    # --- navigations -------------------------------------------------------------

    def navigation(self, mark):
        """After a navigation: "就绪" within the bound, then the caption is
        the page's title. Returns (what is wrong or None, address or None)."""
        run = self.run
        log = run.reader.status_log
        starts = [i for i in range(mark, len(log)) if log[i][1].startswith(NAVIGATING)]
        if not starts:
            return None, None
        last = starts[-1]
        target = log[last][1][len(NAVIGATING):-1]
        if self.run.server.hangs(target) and not self._ready_after(last, 2.0):
            run.stop_a_hanging_load()
        if not self._ready_after(last, READY_BOUND_S):
            return "the status bar showed no \"就绪\" within %d s of %r (it shows %r)" % (
                READY_BOUND_S, log[last][1], run.reader.status()), target
        return self.caption_is_title(), target

    def _ready_after(self, index, seconds):
        log = self.run.reader.status_log
        end = time.monotonic() + seconds
        next_look = time.monotonic() + 0.5
        while True:
            if any(text == READY for _, text in log[index + 1:]):
                return True
            if time.monotonic() >= end or not self.run.session.program_running():
                return False
            self.run.reader.pump(0.05)
            # A download asks where to go before its page is ready: the user
            # answers, and the bound counts from the answer.
            if time.monotonic() >= next_look:
                if self.run.sweep_dialogs():
                    end = time.monotonic() + seconds
                next_look = time.monotonic() + 0.5
            # A newer navigation started meanwhile: wait for the newest.
            newer = [i for i in range(index + 1, len(log)) if log[i][1].startswith(NAVIGATING)]
            if newer:
                index = newer[-1]

    def expected_caption(self):
        run = self.run
        address = run.reader.address_text() or ""
        title = run.server.expected_title(address)
        if title is None:
            title = run.reader.page_title()
        if not title:
            return {address, urllib.parse.quote(address, safe=":/?&=#%@+,;[]~!$'()*")}
        return {title}

    def caption_is_title(self):
        run = self.run
        end = time.monotonic() + CAPTION_BOUND_S
        while True:
            caption = run.user.caption()
            try:
                wanted = self.expected_caption()
            except GLib.Error:
                wanted = set()
            if caption in wanted or any(shortened(caption, title) for title in wanted):
                return None
            if time.monotonic() >= end:
                return "the caption is %s, the page's title %s (address %s)" % (
                    brief(repr(caption)), brief(repr(sorted(wanted))), brief(repr(run.reader.address_text())))
            run.reader.pump(0.1)

    # --- what is left around ---------------------------------------------------

    def criticals(self):
        try:
            with open(self.run.session.stderr_path, "rb") as f:
                f.seek(self.stderr_offset)
                new = f.read()
        except OSError:
            return None
        self.stderr_offset += len(new)
        lines = new.decode("utf-8", "replace").splitlines()
        self.run.stderr_lines.extend(lines)
        bad = []
        for line in lines:
            m = CRITICAL.search(line)
            if not m:
                continue
            ours = int(m.group("pid")) == self.run.session.app.pid or TOOLKIT.match(m.group("domain") or "GLib")
            (bad if ours else self.run.engine_criticals).append(line)
        return "standard error: %s" % bad[0] if bad else None

    def in_run_folder(self, path):
        """The program's own folder for the run (vesko-XXXXXX in its
        temporary folder) holds the libraries' caches while it runs and goes
        with it: the end of the run checks that nothing of it is left."""
        rel = os.path.relpath(path, self.run.session.tmp)
        return not rel.startswith("..") and re.fullmatch(r"vesko-\w{6}", rel.split(os.sep)[0]) is not None

    def files(self):
        """Every file (not folder) in the program's home, temporary and
        working folders. GTK's file chooser makes the folders its lists
        would live in (~/.local/share, ~/.config/gtk-3.0) when it opens,
        empty; on a desktop they exist already, and an empty folder tells
        nothing of what was browsed. A file in them would be a trace."""
        s = self.run.session
        found = set()
        for folder in (s.home, s.tmp, s.cwd):
            for base, dirs, names in os.walk(folder):
                found.update(os.path.join(base, n) for n in names)
        return found

    def no_stray_files(self):
        new = {p for p in self.files() - self.baseline if not self.in_run_folder(p)}
        previews = [w for w in self.run.user.others() if w.name == "打印预览"]
        if previews:
            new = {p for p in new if not os.path.basename(p).startswith("vesko-preview-")}
        return "files appeared outside the scratch folder: %s" % sorted(new)[:5] if new else None

    def windows_bounded(self):
        wins = self.run.user.windows()
        if self.run.user.main_window() is None:
            return "the Main window is gone"
        return "%d windows are open" % len(wins) if len(wins) > MAX_WINDOWS else None

    def memory(self):
        pss = self.run.session.tree_pss_kib()
        self.run.pss_samples.append(pss)
        if self.pss_bound_kib and pss > self.pss_bound_kib:
            return "PSS %d MiB is over the bound of %d MiB" % (pss // 1024, self.pss_bound_kib // 1024)
        return None

    def after_action(self, mark):
        """Every invariant, in an order that reads the quick ones first."""
        for check in (self.running, self.criticals):
            problem = check()
            if problem:
                return check.__name__, problem, None
        try:
            problem, target = self.navigation(mark)
            if problem:
                return "navigation", problem, target
            for check in (self.back_forward_agree, self.text_sizes, self.windows_bounded, self.no_stray_files,
                          self.memory, self.answers_a_key, self.running, self.criticals):
                problem = check()
                if problem:
                    return check.__name__, problem, target
        except Unexpected as e:
            return "expected state", str(e), None
        return None, None, target
