"""The loopback web server of the benchmarks and the end-to-end checks:
generated test pages on 127.0.0.1, and beacons that the pages fetch so that
the server can note when things happened; and small named pages (and a
download) for driving the real program.

Pages /p/K (K = 0..19) are about 200 KB of HTML each: a style sheet, a table,
a script and five pictures (four PNGs and an SVG), all generated here and all
served with "Cache-Control: no-store", so every visit fetches everything again.

Every page starts with the beacon script (see real_pages), which fetches
/b/content, /b/load and /b/paint with R and N copied from the page's own query
(r=R&n=N). The server notes time.monotonic() (CLOCK_MONOTONIC, the clock the
driver uses too) as each beacon arrives; for /b/content, the moment of the
paint it reports. Under /doc/ it serves the real pages of real_pages.py.

/unlabeled is a page of Chinese text in UTF-8 that does not say so: served
as "text/html" with no charset, no byte order mark and no <meta charset>. It
has the beacon script too, and reports on its onload, as /b/encoding with
v=NAME, the encoding it was read in (document.characterSet). The server
counts how many times each run asked for it: a program that reads such a page
again in another encoding asks for it twice.
"""

import argparse
import http.server
import struct
import threading
import time
import urllib.parse
import zlib

import real_pages

PAGE_COUNT = 20

NAMED_PAGES = {
    "/main": "<html><head><meta charset='utf-8'><title>主页面</title></head><body>main</body></html>",
    "/popup": "<html><head><meta charset='utf-8'><title>新窗口</title></head><body>popup</body></html>",
    # A session of saving, printing and previewing: a page with a style, a
    # picture and a media element, as real pages have.
    "/session": "<html><head><meta charset='utf-8'><title>会话</title><style>p{color:#336}</style></head>"
                "<body><p>一页文字 some text</p><img src='/i/dot.svg' width=40 height=40>"
                "<video src='/none.webm' width=80 height=60></video></body></html>",
    "/after": "<html><head><meta charset='utf-8'><title>之后</title></head><body>after</body></html>",
}
# Handed over as attachments, which the browser saves: 16 KiB of every byte value.
NAMED_DOWNLOADS = {"/download": bytes(range(256)) * 64}
# /big/N: an attachment "big.bin" of N bytes, sent as fast as the client takes
# them, 1 MiB a write (the download benchmark).
BIG_PREFIX = "/big/"
BIG_BLOCK = bytes(range(256)) * 4096
DOT_SVG = b"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><circle cx='5' cy='5' r='4'/></svg>"
PICTURES_PER_PAGE = 4
TABLE_ROWS = 1800
UNLABELED_PATH = "/unlabeled"


def _lcg(seed):
    state = (seed * 2654435761 + 12345) & 0xFFFFFFFF
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 8


def make_png(width, height, seed):
    """A truecolour PNG: a gradient with some generated noise in it."""
    rnd = _lcg(seed)
    rows = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            n = next(rnd) & 0x07
            line += bytes(((x * 255 // width + n) & 0xFF,
                           (y * 255 // height + seed * 37) & 0xFF,
                           ((x ^ y) + n) & 0xFF))
        # Filter "sub": each byte as the difference from the pixel to its left.
        rows.append(1)
        rows += bytes((line[i] - (line[i - 3] if i >= 3 else 0)) & 0xFF for i in range(len(line)))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def make_svg(seed):
    rnd = _lcg(seed)
    shapes = []
    for i in range(60):
        x, y, r = next(rnd) % 300, next(rnd) % 150, 4 + next(rnd) % 20
        hue = next(rnd) % 360
        shapes.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="hsl({hue},60%,55%)" opacity="0.7"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150" viewBox="0 0 300 150">'
            '<rect width="300" height="150" fill="#f4f1ea"/>' + "".join(shapes) + "</svg>").encode()


def make_script(k):
    return f"""// Page {k}: totals the table; the beacon script reports its times.
// With "to=M" in its query, page n opens page n + 1 once its load is over,
// until n is M: a chain of navigations that needs no driver in between.
(function () {{
  var q = location.search, p = new URLSearchParams(q);
  var n = Number(p.get('n')), to = p.has('to') ? Number(p.get('to')) : n;
  document.addEventListener('DOMContentLoaded', function () {{
    var cells = document.querySelectorAll('td.n'), sum = 0;
    for (var i = 0; i < cells.length; i++) sum += parseInt(cells[i].textContent, 10) || 0;
    document.getElementById('total').textContent = String(sum);
  }});
  window.addEventListener('load', function () {{
    if (n < to)
      setTimeout(function () {{
        location.assign('/p/' + ((n + 1) % {PAGE_COUNT}) + '?r=' + p.get('r') + '&n=' + (n + 1) + '&to=' + to);
      }}, 0);
  }});
}})();
""".encode()


def make_page(k):
    rnd = _lcg(1000 + k)
    css = ["body{font:13px/1.4 sans-serif;margin:8px;color:#222;background:#fff}",
           "table{border-collapse:collapse;width:100%}",
           "td,th{border:1px solid #ccc;padding:2px 4px}",
           "th{background:#e8eef6;position:sticky;top:0}",
           ".pics img{margin:4px;border:1px solid #999}"]
    for i in range(40):
        css.append(f".c{i}{{color:hsl({next(rnd) % 360},50%,35%);background:hsl({next(rnd) % 360},40%,96%)}}")
    pictures = "".join(f'<img src="/i/{k}-{i}.png" width="160" height="120" alt="">'
                       for i in range(PICTURES_PER_PAGE))
    rows = []
    for r in range(TABLE_ROWS):
        a, b, c = next(rnd) % 100000, next(rnd) % 1000, next(rnd) % 40
        rows.append(f'<tr class="c{c}"><td>{r}</td><td>item-{k}-{r}</td><td class="n">{a}</td>'
                    f'<td class="n">{b}</td><td>{"abcdefgh"[r % 8] * (1 + r % 5)}</td></tr>')
    html = f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Test page {k}</title>
<style>{"".join(css)}</style>
<script src="/s/{k}.js"></script>
</head><body>
<h1>Test page {k}</h1>
<div class="pics">{pictures}<img src="/i/{k}.svg" width="300" height="150" alt=""></div>
<p>Total: <span id="total">-</span></p>
<table><thead><tr><th>#</th><th>name</th><th>a</th><th>b</th><th>text</th></tr></thead><tbody>
{"".join(rows)}
</tbody></table>
</body></html>
"""
    return real_pages.with_beacon(html.encode())


def make_unlabeled_page():
    """About 6 KB of Chinese text in UTF-8, with nothing in it that names its
    encoding, and the beacon script."""
    sentences = ["网页的作者并不总是写明它用的是哪一种编码。", "浏览器只好先按自己的默认编码去读，",
                 "读错了，满屏就是看不懂的乱码。", "同一段文字，用不同的编码存下来，字节完全不同。",
                 "简体中文的网页多半是国标码或者统一码，", "早年的网站大多用国标码，如今新写的网页几乎都用统一码。",
                 "服务器在回应的头里可以写明字符集，页面也可以在开头用一个元素自己说明，",
                 "两处都没有写的时候，就要靠浏览器去猜。", "猜对了，读者什么也不会察觉；",
                 "猜错了，读者只能自己在菜单里换一种编码再看一遍。"]
    rnd = _lcg(7)
    paragraphs = []
    for i in range(10):
        paragraphs.append("<p>" + "".join(sentences[next(rnd) % len(sentences)] for _ in range(6)) + "</p>")
    html = ("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><title>没有写明编码的网页</title>\n"
            "<script>addEventListener('load', function () {\n"
            "  fetch('/b/encoding' + location.search + '&v=' + encodeURIComponent(document.characterSet),"
            " {cache: 'no-store'});\n"
            "});</script>\n"
            "</head><body>\n<h1>没有写明编码的网页</h1>\n" + "\n".join(paragraphs) + "\n</body></html>\n")
    return real_pages.with_beacon(html.encode("utf-8"))


class Beacons:
    """The arrival times of beacons (every time each came), with a wait for
    one to come, and the value the last of a kind brought (v=...)."""

    def __init__(self):
        self._times = {}
        self._values = {}
        self._cond = threading.Condition()

    def note(self, kind, run, seq, ago=0.0, value=None):
        """Notes that the event came now, or `ago` seconds before now."""
        now = time.monotonic() - ago
        with self._cond:
            self._times.setdefault((kind, run, seq), []).append(now)
            if value is not None:
                self._values[(kind, run, seq)] = value
            self._cond.notify_all()

    def wait(self, kind, run, seq, timeout, count=1):
        """The time the beacon came (with `count`, the time it came for the
        count-th time), or None when it has not come in time."""
        deadline = time.monotonic() + timeout
        key = (kind, run, seq)
        with self._cond:
            while len(self._times.get(key, ())) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)
            return self._times[key][count - 1]

    def all(self, kind, run, seq):
        """Every time the beacon came, in order."""
        with self._cond:
            return list(self._times.get((kind, run, seq), ()))

    def value(self, kind, run, seq):
        with self._cond:
            return self._values.get((kind, run, seq))


class LoopbackServer:
    def __init__(self, generated_pages=PAGE_COUNT):
        self.beacons = Beacons()
        self.real = {}  # the real pages' files, read once
        self.resources = {path: ("text/html; charset=utf-8", html.encode("utf-8"))
                          for path, html in NAMED_PAGES.items()}
        self.resources["/i/dot.svg"] = ("image/svg+xml", DOT_SVG)
        self.resources[UNLABELED_PATH] = ("text/html", make_unlabeled_page())
        for k in range(generated_pages):
            self.resources[f"/p/{k}"] = ("text/html; charset=utf-8", make_page(k))
            self.resources[f"/s/{k}.js"] = ("text/javascript", make_script(k))
            self.resources[f"/i/{k}.svg"] = ("image/svg+xml", make_svg(k))
            for i in range(PICTURES_PER_PAGE):
                self.resources[f"/i/{k}-{i}.png"] = ("image/png", make_png(160, 120, k * 10 + i))
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            # Headers and body go out in separate writes; with Nagle's rule the
            # body would wait for the client's delayed acknowledgement.
            disable_nagle_algorithm = True

            def handle(self):
                try:
                    super().handle()
                except ConnectionError:
                    pass  # a page left before its beacon was answered

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path.startswith("/b/"):
                    q = urllib.parse.parse_qs(url.query)
                    ago = float(q.get("ago", ["0"])[0]) / 1000.0
                    server.beacons.note(url.path[3:], q.get("r", [""])[0], int(q.get("n", ["-1"])[0]), ago,
                                        q.get("v", [None])[0])
                    self._send(204, "text/plain", b"")
                    return
                if (url.path.startswith("/p/") or url.path == UNLABELED_PATH
                        or (url.path.startswith("/doc/") and url.path.endswith(".html"))):
                    # When the page was asked for (each time): splits a figure
                    # into the time before the request and the time the page
                    # took, and counts the reads of the unlabeled page.
                    q = urllib.parse.parse_qs(url.query)
                    server.beacons.note("request", q.get("r", [""])[0], int(q.get("n", ["-1"])[0]))
                found = server.resources.get(url.path) or server.real_file(url.path)
                if url.path.startswith(BIG_PREFIX) and url.path[len(BIG_PREFIX):].isdigit():
                    self._send_big(int(url.path[len(BIG_PREFIX):]))
                elif url.path in NAMED_DOWNLOADS:
                    self._send(200, "application/octet-stream", NAMED_DOWNLOADS[url.path],
                               {"Content-Disposition": 'attachment; filename="data.bin"'})
                elif found is None:
                    self._send(404, "text/plain", b"not here")
                else:
                    self._send(200, *found)

            def _send(self, status, kind, body, headers=None):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                for name, value in (headers or {}).items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def _send_big(self, size):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="big.bin"')
                self.send_header("Content-Length", str(size))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                block = memoryview(BIG_BLOCK)
                while size > 0:
                    self.wfile.write(block[:min(size, len(block))])
                    size -= len(block)

            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)

    def real_file(self, path):
        if not path.startswith("/doc/"):
            return None
        if path not in self.real:
            self.real[path] = real_pages.read(path)
        return self.real[path]

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def page_url(self, k, run, seq, to=None):
        """Page k, reporting as navigation seq of the run; with `to`, the
        first page of a chain that goes on by itself up to navigation `to`."""
        chain = f"&to={to}" if to is not None else ""
        return f"http://127.0.0.1:{self.port}/p/{k % PAGE_COUNT}?r={run}&n={seq}{chain}"

    def real_url(self, path, run, seq):
        """A real page (see real_pages), reporting as navigation seq of the run."""
        return f"http://127.0.0.1:{self.port}{path}?r={run}&n={seq}"

    def page_bytes(self, k):
        """The page with everything it loads, in bytes."""
        total = len(self.resources[f"/p/{k}"][1]) + len(self.resources[f"/s/{k}.js"][1])
        total += len(self.resources[f"/i/{k}.svg"][1])
        total += sum(len(self.resources[f"/i/{k}-{i}.png"][1]) for i in range(PICTURES_PER_PAGE))
        return total


if __name__ == "__main__":
    # Serves until interrupted or terminated; prints its port first.
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--named-pages-only", action="store_true",
                        help="serve the named pages only, at once (generating the test pages takes a second)")
    args = parser.parse_args()
    s = LoopbackServer(generated_pages=0 if args.named_pages_only else PAGE_COUNT).start()
    print(s.port, flush=True)
    if not args.named_pages_only:
        print(f"page 0: {len(s.resources['/p/0'][1])} bytes of HTML, {s.page_bytes(0)} bytes in all", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        s.stop()
