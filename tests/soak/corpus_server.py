"""The pages of a soak run, served on 127.0.0.1 only: documentation that
Debian packages ship, the reliability suite's hostile pages, and addresses
that are slow, fail in every way a server can, or hand over a download.

The server remembers the title of every page it served, so that the run can
tell what the caption should say once a page is ready."""

import gzip
import html
import http.server
import os
import re
import socket
import socketserver
import ssl
import subprocess
import threading
import time
import urllib.parse

# Folders of HTML documentation and where they are served.
CORPUS = {
    "/py/": "/usr/share/doc/python3.11/html/",
    "/node/": "/usr/share/doc/nodejs/api/",
    "/debref/": "/usr/share/debian-reference/",
}
FIRST_PAGES = {"/py/": "index.html", "/node/": "index.html", "/debref/": "index.en.html"}

TYPES = {
    ".html": "text/html; charset=utf-8", ".htm": "text/html; charset=utf-8", ".css": "text/css",
    ".js": "application/javascript", ".json": "application/json", ".png": "image/png",
    ".svg": "image/svg+xml", ".jpg": "image/jpeg", ".gif": "image/gif", ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8", ".woff": "font/woff", ".woff2": "font/woff2", ".md": "text/plain",
}

# No connection is held longer than this, so the server always ends.
LONGEST_HOLD = 90.0

TITLE = re.compile(rb"<title[^>]*>(.*?)</title>", re.I | re.S)


def page(title, body="", head=""):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title>%s</head><body>%s</body></html>"
            % (title, head, body)).encode("utf-8")


def page_title(data):
    """The title a document.title would give: entities read, ASCII white
    space folded (a no-break space stays)."""
    m = TITLE.search(data[:200000])
    if not m:
        return None
    text = html.unescape(m.group(1).decode("utf-8", "replace"))
    return " ".join(re.split(r"[ \t\n\f\r]+", text)).strip(" ")


def five_hundred_pages():
    parts = ["<div>第 %d 页</div>" % i for i in range(1, 501)]
    return page("多页文档", "".join(parts), "<style>div+div{break-before:page}</style>")


# The reliability suite's hostile pages. The opener opens five windows from
# one click instead of a hundred, so that a bound on the windows still means
# something; the suite itself covers the hundred.
HOSTILE = {
    "/hostile/titles": (page("开始", "", "<script>setTimeout(function () {"
                                        " for (var i = 1; i <= 10000; ++i) document.title = '标题 ' + i;"
                                        "}, 100);</script>"), "标题 10000"),
    "/hostile/long-title": (page("短", "", "<script>document.title = '长'.repeat(349525);</script>"), None),
    "/hostile/long-title-emoji": (page("短", "", "<script>document.title = 'x' + '😀'.repeat(262144);</script>"),
                                  None),
    "/hostile/opener": (page("开窗", "<div style='width:200px;height:60px' onclick=\""
                                    "for (var i = 0; i < 5; ++i) window.open('/hostile/popup?' + i, '_blank');"
                                    "document.title = '点过了';\">点这里</div>", "<style>body{margin:0}</style>"),
                        None),
    "/hostile/popup": (page("弹出", "弹出的窗口"), "弹出"),
    "/hostile/unasked": (page("没人点", "", "<script>for (var i = 0; i < 100; ++i)"
                                            " window.open('/hostile/popup?' + i, '_blank');</script>"), "没人点"),
    "/hostile/busy": (page("忙", "", "<script>setTimeout(function () { for (;;) {} }, 0);</script>"), "忙"),
    "/hostile/dialogs": (page("对话框", "", "<script>var i, c = 0, a = 0; for (i = 0; i < 1000; ++i) {"
                                            " alert('提示 ' + i); if (confirm('确定吗？')) ++c;"
                                            " if (prompt('请输入', '默认') !== null) ++a; }"
                                            " document.title = '完成 ' + i + ' ' + c + ' ' + a;</script>"),
                         "完成 1000 0 0"),
    "/hostile/pages500": (five_hundred_pages(), "多页文档"),
    "/hostile/frames": (page("框架", "<iframe src='/py/index.html'></iframe><iframe src='/node/index.html'></iframe>"),
                        "框架"),
}

# Fields to type into, all in view on the window's first page size: a
# search box, a form and a textarea. Submitted, the page comes again.
FORMS_PATH = "/forms"
FORMS_PAGE = page("表单", "<form action='/forms'>搜索 <input type='search' name='q' placeholder='关键词'>"
                        " <input type='submit' value='搜索'></form>"
                        "<form action='/forms'>姓名 <input name='name'> 城市 <input name='city' value='北京'></form>"
                        "<textarea name='note' rows='3' cols='40'>留言</textarea>",
                  "<style>form{margin:4px 0}</style>")

# Slow answers: (delay before the answer, seconds over which the body trickles).
SLOW = {"/slow/late": (3.0, 0.0), "/slow/trickle": (0.2, 4.0), "/slow/both": (2.0, 2.0)}

# Raw answers that end the connection halfway.
CUT = {
    "/fail/in-status": b"HTTP/1.1 20",
    "/fail/in-headers": b"HTTP/1.1 200 OK\r\nContent-Type: text/ht",
    "/fail/in-body": ("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 100000\r\n\r\n"
                      "<title>一半</title><p>开头").encode("utf-8"),
    "/fail/in-chunk": ("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "1000\r\n<title>分块</title><p>开头").encode("utf-8"),
    "/fail/not-http": b"SSH-2.0-OpenSSH_9.2\r\n",
    "/fail/nothing": b"",
}

DOWNLOAD_SIZE = 256 * 1024


def hub_page(https_port):
    links = ["<li><a href='%s%s'>%s</a></li>" % (prefix, first, prefix) for prefix, first in FIRST_PAGES.items()]
    links += ["<li><a href='%s'>%s</a></li>" % (p, p) for p in CorpusServer.odd_paths()]
    if https_port:
        links.append("<li><a href='https://127.0.0.1:%d/secret'>https</a></li>" % https_port)
    return page("长跑首页", "<h1>长跑</h1><ul>%s</ul>" % "".join(links))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SoakServer"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.corpus.count(self.path)
        try:
            self.route()
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            self.close_connection = True

    def route(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        corpus = self.server.corpus
        if path == "/":
            return self.send_page(hub_page(corpus.https_port))
        for prefix, folder in CORPUS.items():
            if path.startswith(prefix):
                return self.send_file(folder, path[len(prefix):])
        if path == FORMS_PATH:
            return self.send_page(FORMS_PAGE)
        if path in HOSTILE:
            return self.send_page(HOSTILE[path][0])
        if path in SLOW:
            return self.send_slow(*SLOW[path])
        if path in CUT:
            self.close_connection = True
            self.wfile.write(CUT[path])
            return None
        if path.startswith("/download/"):
            return self.send_download(path[len("/download/"):])
        return self.send_failure(path)

    def send_page(self, data, status=200, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)
        self.server.corpus.served(self.path, data, status)

    def send_file(self, folder, rest):
        root = os.path.realpath(folder)
        target = os.path.realpath(os.path.join(root, rest))
        if os.path.isdir(target):
            target = os.path.join(target, "index.html")
        # Symbolic links lead into /usr/share/javascript; nothing else is served.
        allowed = target.startswith(root + os.sep) or target.startswith("/usr/share/javascript/")
        gz = target + ".gz"
        if not allowed or not (os.path.isfile(target) or os.path.isfile(gz)):
            return self.send_failure(self.path)
        encoding = None
        if not os.path.isfile(target):
            target, encoding = gz, "gzip"
        with open(target, "rb") as f:
            data = f.read()
        name = target[:-3] if encoding else target
        ctype = TYPES.get(os.path.splitext(name)[1], "application/octet-stream")
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        self.wfile.write(data)
        if ctype.startswith("text/html"):
            self.server.corpus.served(self.path, gzip.decompress(data) if encoding else data, 200)

    def send_slow(self, delay, trickle):
        time.sleep(delay)
        data = page("慢", "<p>" + "慢慢来。" * 2000 + "</p>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        pieces = 20 if trickle else 1
        step = (len(data) + pieces - 1) // pieces
        for i in range(pieces):
            self.wfile.write(data[i * step:(i + 1) * step])
            self.wfile.flush()
            if trickle:
                time.sleep(trickle / pieces)
        self.server.corpus.served(self.path, data, 200)

    def send_download(self, name):
        size = DOWNLOAD_SIZE
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", "attachment; filename=\"%s\"" % name)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = bytes(range(256)) * 64
        pieces = size // len(chunk)
        for i in range(pieces):
            if name.startswith("broken") and i == pieces // 2:
                self.close_connection = True
                return
            self.wfile.write(chunk)
            if name.startswith("slow"):
                self.wfile.flush()
                time.sleep(3.0 / pieces)

    def send_failure(self, path):
        if path == "/fail/500":
            return self.send_page(page("服务器出错", "<h1>500</h1>"), 500)
        if path == "/fail/auth":
            return self.send_page(page("未授权", "<p>需要登录</p>"), 401,
                                  [("WWW-Authenticate", "Basic realm=\"soak\"")])
        if path == "/fail/hang":
            # Accepts and never answers, until the longest hold is over.
            self.close_connection = True
            end = time.monotonic() + LONGEST_HOLD
            while time.monotonic() < end and not self.server.corpus.stopping.is_set():
                time.sleep(0.2)
            return None
        return self.send_page(page("未找到", "<h1>404</h1><p>%s</p>" % html.escape(path)), 404)


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class SecretHandler(http.server.BaseHTTPRequestHandler):
    """The self-signed server: whatever it is asked, it would show a secret."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.corpus.count("https:" + self.path)
        data = page("机密", "<p>不该显示</p>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class CorpusServer:
    """Runs the loopback servers in threads of this process."""

    def __init__(self, scratch):
        self.lock = threading.Lock()
        self.titles = {}
        self.requests = {}
        self.stopping = threading.Event()
        self.https_port = 0
        self._servers = []
        self._https = self._start_https(scratch)
        self._http = ThreadingServer(("127.0.0.1", 0), Handler)
        self._http.corpus = self
        self.port = self._http.server_address[1]
        self._servers.append(self._http)
        for s in self._servers:
            threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    def _start_https(self, scratch):
        key, cert = os.path.join(scratch, "key.pem"), os.path.join(scratch, "cert.pem")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                               "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                              capture_output=True).returncode == 0
        if not made:
            return None
        server = ThreadingServer(("127.0.0.1", 0), SecretHandler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.corpus = self
        self.https_port = server.server_address[1]
        self._servers.append(server)
        return server

    def stop(self):
        self.stopping.set()
        for s in self._servers:
            s.shutdown()
            s.server_close()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def count(self, path):
        with self.lock:
            self.requests[path] = self.requests.get(path, 0) + 1

    def served(self, raw_path, data, status):
        path = urllib.parse.unquote(urllib.parse.urlsplit(raw_path).path)
        with self.lock:
            self.titles[path] = page_title(data)

    def expected_title(self, address):
        """The title a loaded page of ours ends with; None where unknown (not
        ours, or a title a script keeps changing)."""
        parts = urllib.parse.urlsplit(address)
        if parts.hostname != "127.0.0.1" or parts.port != self.port:
            return None
        path = urllib.parse.unquote(parts.path)
        if path in HOSTILE:
            return HOSTILE[path][1]
        with self.lock:
            return self.titles.get(path)

    def hangs(self, address):
        """An address of ours that is never answered."""
        return urllib.parse.urlsplit(address).path == "/fail/hang"

    @staticmethod
    def odd_paths():
        """The addresses that are not documentation."""
        return [FORMS_PATH] + sorted(HOSTILE) + sorted(SLOW) + sorted(CUT) + [
            "/fail/404", "/fail/500", "/fail/hang", "/fail/auth", "/download/file.bin", "/download/slow.zip",
            "/download/broken.tar"]

    def pages(self):
        """Every corpus page there is, as paths."""
        found = []
        for prefix, folder in CORPUS.items():
            for base, _, files in os.walk(folder):
                for f in files:
                    name = f[:-3] if f.endswith(".html.gz") else f
                    if name.endswith(".html"):
                        found.append(prefix + os.path.relpath(os.path.join(base, name), folder))
        return sorted(set(found))

    def pages_seen(self):
        with self.lock:
            return sum(1 for path in self.titles)
