"""The world a soak run happens in: a network namespace with the loopback
device only, an X server with a window manager, a session bus with the
accessibility bus behind it, and the program, each with folders of its own
under one run folder."""

import os
import re
import signal
import subprocess
import time

SCREEN = "1280x1024x24"


def brief(text, limit=200):
    """A text short enough for a report line."""
    text = str(text)
    return text if len(text) <= limit else text[:limit] + "…(%d characters)" % len(text)


def only_loopback():
    """True when this process can reach no address but its own."""
    with open("/proc/self/net/dev") as f:
        devices = [line.split(":")[0].strip() for line in f.readlines()[2:]]
    return devices == ["lo"]


def bring_up_loopback():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def read_pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def pss_by_kind_kib(pid):
    """A process's PSS by the kind of memory: the C heap, other private
    memory (the engine's own allocator, pixel buffers), shared memory with
    the X server, and mapped files (libraries, fonts)."""
    kinds = {}
    kind = None
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                if line[:1] in "0123456789abcdef" and "-" in line.split(" ", 1)[0]:
                    fields = line.split()
                    path = fields[5] if len(fields) > 5 else ""
                    if path == "[heap]":
                        kind = "heap"
                    elif path == "" or path.startswith("["):
                        kind = "anonymous"
                    elif path.startswith("/SYSV") or path.startswith("/memfd") or path.startswith("/dev/"):
                        kind = "shared"
                    else:
                        kind = "files"
                elif line.startswith("Pss:"):
                    kinds[kind] = kinds.get(kind, 0) + int(line.split()[1])
    except (OSError, ValueError):
        pass
    return kinds


def process_table():
    """pid -> (parent pid, command name) for every live process."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        close = stat.rfind(")")
        fields = stat[close + 2:].split()
        if fields[0] in ("Z", "X"):
            continue
        table[int(name)] = (int(fields[1]), stat[stat.find("(") + 1:close])
    return table


def descendants(pid):
    table = process_table()
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        for child, (ppid, _) in table.items():
            if ppid == parent:
                found.append(child)
                todo.append(child)
    return found


class Session:
    def __init__(self, run_folder, program, first_page):
        self.folder = run_folder
        self.saves = self._make("saves")        # where the user saves pages and downloads
        self.home = self._make("home")          # the program's home: stays as it was
        self.tmp = self._make("tmp")            # the program's TMPDIR
        self.cwd = self._make("cwd")            # the program's working folder
        self.runtime = self._make("runtime", 0o700)
        self.others = self._make("others")      # home of the window manager and the buses
        self.program, self.first_page = program, first_page
        self.procs = []
        self.display = None
        self.app = None
        self.stderr_path = os.path.join(run_folder, "program.stderr")

    def _make(self, name, mode=0o755):
        path = os.path.join(self.folder, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        return path

    def _spawn(self, args, env, **kw):
        p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def base_env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("NO_AT_BRIDGE", "GTK_MODULES", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
                            "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                            "GDK_BACKEND", "GTK_A11Y")}
        env.update(HOME=self.others, XDG_RUNTIME_DIR=self.runtime, DISPLAY=self.display or "")
        return env

    def start_desktop(self):
        r, w = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
                    self.base_env(), pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        env = self.base_env()
        self._spawn(["openbox", "--sm-disable", "--config-file", self._window_manager_config()], env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bus = "unix:path=" + os.path.join(self.runtime, "bus")
        self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus], env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=bus, XDG_RUNTIME_DIR=self.runtime)
        deadline = time.monotonic() + 20
        while not (os.path.exists(os.path.join(self.runtime, "bus")) and self._window_manager_up()):
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager or the session bus did not start")
            time.sleep(0.1)

    def _window_manager_config(self):
        # One desktop: the wheel over the bare desktop would otherwise switch
        # to another one and leave the user looking at nothing.
        with open("/etc/xdg/openbox/rc.xml") as f:
            config = f.read()
        config = re.sub(r"(<desktops>.*?<number>)\d+(</number>)", r"\g<1>1\2", config, flags=re.S)
        path = os.path.join(self.others, "openbox-rc.xml")
        with open(path, "w") as f:
            f.write(config)
        return path

    def _window_manager_up(self):
        return subprocess.run(["xprop", "-display", self.display, "-root", "_NET_SUPPORTING_WM_CHECK"],
                              capture_output=True, text=True).stdout.count("window id") > 0

    def start_program(self):
        env = self.base_env()
        env.update(HOME=self.home, TMPDIR=self.tmp, DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"])
        args = [self.program] + ([self.first_page] if self.first_page else [])
        self.stderr = open(self.stderr_path, "ab")
        self.app = self._spawn(args, env, cwd=self.cwd, stdout=self.stderr, stderr=self.stderr)
        return self.app

    def program_running(self):
        return self.app is not None and self.app.poll() is None

    def tree_pss_kib(self):
        """PSS of the program and every process below it (web, network, sandbox)."""
        if not self.program_running():
            return 0
        return sum(read_pss_kib(p) for p in [self.app.pid] + descendants(self.app.pid))

    def pss_by_process_kib(self):
        """The tree's PSS by process name (several web processes add up)."""
        if not self.program_running():
            return {}
        table = process_table()
        found = {}
        for pid in [self.app.pid] + descendants(self.app.pid):
            name = table.get(pid, (0, "?"))[1]
            found[name] = found.get(name, 0) + read_pss_kib(pid)
        return found

    def web_processes(self):
        table = process_table()
        return [p for p in descendants(self.app.pid) if table.get(p, (0, ""))[1].startswith("WebKitWebProces")]

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
