"""What the X server shows and what a user does to it: the top-level windows
the window manager lists (names, owners, places), and keys, clicks and
pointer moves sent through XTEST by xdotool."""

import subprocess
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror


class Window:
    def __init__(self, wid, pid, name, x, y, width, height, frame, dialog):
        self.id, self.pid, self.name, self.dialog = wid, pid, name, dialog
        self.x, self.y, self.width, self.height = x, y, width, height
        self.frame = frame  # left, right, top, bottom

    def __repr__(self):
        return "<%#x %r %dx%d+%d+%d>" % (self.id, self.name, self.width, self.height, self.x, self.y)


class Screen:
    def __init__(self, display_name):
        self.display_name = display_name
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        self.size = (self.d.screen().width_in_pixels, self.d.screen().height_in_pixels)
        atom = self.d.intern_atom
        self.CLIENTS, self.PID = atom("_NET_CLIENT_LIST"), atom("_NET_WM_PID")
        self.NAME, self.UTF8 = atom("_NET_WM_NAME"), atom("UTF8_STRING")
        self.ACTIVE, self.FRAME = atom("_NET_ACTIVE_WINDOW"), atom("_NET_FRAME_EXTENTS")
        self.STATE = atom("_NET_WM_STATE")
        self.TYPE, self.DIALOG = atom("_NET_WM_WINDOW_TYPE"), atom("_NET_WM_WINDOW_TYPE_DIALOG")
        self.MAXIMISED = (atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"))

    # --- reading -------------------------------------------------------------

    def _prop(self, window, atom, kind, length=1 << 20):
        try:
            p = window.get_full_property(atom, kind, sizehint=length)
        except xerror.XError:
            return None
        return p.value if p else None

    def windows(self, pid=None):
        """Top-level windows the window manager manages, mapped ones only."""
        ids = self._prop(self.root, self.CLIENTS, Xatom.WINDOW) or []
        found = []
        for wid in ids:
            w = self.d.create_resource_object("window", wid)
            try:
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                geo = w.get_geometry()
                pos = w.translate_coords(self.root, 0, 0)
            except xerror.XError:
                continue
            owner = self._prop(w, self.PID, Xatom.CARDINAL)
            owner = int(owner[0]) if owner is not None and len(owner) else None
            if pid is not None and owner != pid:
                continue
            frame = self._prop(w, self.FRAME, Xatom.CARDINAL)
            frame = tuple(int(v) for v in frame) if frame is not None and len(frame) == 4 else (0, 0, 0, 0)
            kinds = self._prop(w, self.TYPE, Xatom.ATOM)
            dialog = kinds is not None and self.DIALOG in list(kinds)
            found.append(Window(wid, owner, self.name(wid), -pos.x, -pos.y, geo.width, geo.height, frame, dialog))
        return found

    def name(self, wid):
        """A window's caption as the window manager reads it."""
        w = self.d.create_resource_object("window", wid)
        value = self._prop(w, self.NAME, self.UTF8)
        if value is None:
            value = self._prop(w, Xatom.WM_NAME, X.AnyPropertyType)
        if value is None:
            return None
        return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)

    def active(self):
        value = self._prop(self.root, self.ACTIVE, Xatom.WINDOW)
        return int(value[0]) if value is not None and len(value) else None

    def maximised(self, wid):
        w = self.d.create_resource_object("window", wid)
        state = self._prop(w, self.STATE, Xatom.ATOM)
        return state is not None and all(a in list(state) for a in self.MAXIMISED)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display_name, "-window", "root", path],
                       capture_output=True, timeout=30)

    def grab(self, rect):
        """The pixels of a part of the screen, as raw RGB bytes."""
        x, y, w, h = rect
        done = subprocess.run(["import", "-display", self.display_name, "-window", "root",
                               "-crop", "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"], capture_output=True, timeout=30)
        return done.stdout

    # --- doing ---------------------------------------------------------------

    def _xdotool(self, *args):
        try:
            # Typing reads the text as multibyte characters: it needs a UTF-8 locale.
            subprocess.run(["xdotool", *[str(a) for a in args]], env={"DISPLAY": self.display_name, "LC_ALL": "C.UTF-8"},
                           capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            pass  # a window that never came up; what the run checks next says so

    def key(self, *keys):
        self._xdotool("key", "--clearmodifiers", "--delay", 60, *keys)

    def type(self, text):
        # A quick typist: a key every 30 ms. A character the keyboard map
        # lacks is typed through a key mapped for it alone and mapped back
        # after; typed that quickly, the program may read the key after the
        # map has moved on, so such text goes slower.
        delay = 30 if text.isascii() else 200
        self._xdotool("type", "--clearmodifiers", "--delay", delay, "--", text)

    def move(self, x, y):
        self._xdotool("mousemove", int(x), int(y))

    def click(self, x, y, button=1, repeat=1):
        self._xdotool("mousemove", int(x), int(y), "sleep", 0.05, "click", "--repeat", repeat, "--delay", 80, button)

    def drag(self, x0, y0, x1, y1):
        steps = 8
        args = ["mousemove", int(x0), int(y0), "sleep", 0.05, "mousedown", 1]
        for i in range(1, steps + 1):
            args += ["sleep", 0.03, "mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)]
        args += ["sleep", 0.05, "mouseup", 1]
        self._xdotool(*args)

    def wheel(self, x, y, down, clicks):
        self._xdotool("mousemove", int(x), int(y), "click", "--repeat", clicks, "--delay", 40, 5 if down else 4)

    def activate(self, wid):
        self._xdotool("windowactivate", "--sync", wid)
        deadline = time.monotonic() + 2
        while self.active() != wid and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.active() == wid
