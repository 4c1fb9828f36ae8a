"""Pages that nobody here wrote, for the benchmarks: documentation that Debian
ships as HTML (nodejs-doc, python3.11-doc), served by the loopback server from
the installed files with the beacon script added at the top of each page's
<head>, so that they report ready, first content and the first frame as the
generated pages do.

The beacon script fetches, with the page's own query (r=RUN&n=SEQ):
  /b/content?...&ago=MS  when the engine reports the first contentful paint
                         (its paint timing entry); MS is how long before the
                         fetch that paint was, so the server can note the
                         paint's own moment
  /b/load?...            from onload
  /b/paint?...           two animation frames after onload
"""

import os
import re

BEACON_SCRIPT = b"""<script>(function () {
  var q = location.search;
  function send(kind, extra) { fetch('/b/' + kind + q + (extra || ''), {cache: 'no-store'}); }
  new PerformanceObserver(function (list, observer) {
    list.getEntries().forEach(function (e) {
      if (e.name !== 'first-contentful-paint') return;
      observer.disconnect();
      send('content', '&ago=' + (performance.now() - e.startTime));
    });
  }).observe({type: 'paint', buffered: true});
  addEventListener('load', function () {
    send('load');
    requestAnimationFrame(function () { requestAnimationFrame(function () { send('paint'); }); });
  });
})();</script>"""

# Where each package's documentation is served from on the loopback server.
DOC_ROOTS = {
    "/doc/nodejs/": "/usr/share/doc/nodejs/",
    "/doc/python/": "/usr/share/doc/python3.11/html/",
}
# Some of the documentation's files are links into /usr/share/javascript.
SERVED_TREE = "/usr/share/"

# name shown in the results, address on the loopback server
REAL_PAGES = [
    ("Node.js api/all.html", "/doc/nodejs/api/all.html"),
    ("Node.js api/fs.html", "/doc/nodejs/api/fs.html"),
    ("Python library/stdtypes.html", "/doc/python/library/stdtypes.html"),
    ("Python library/os.html", "/doc/python/library/os.html"),
]

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
    ".svg": "image/svg+xml", ".png": "image/png", ".json": "application/json",
    ".woff": "font/woff", ".woff2": "font/woff2", ".ico": "image/x-icon",
}

_HEAD = re.compile(rb"<head(\s[^>]*)?>", re.IGNORECASE)


def with_beacon(html):
    """The page with the beacon script as the first thing in its <head> (or,
    without a <head> tag, at its very start)."""
    found = _HEAD.search(html)
    at = found.end() if found else 0
    return html[:at] + BEACON_SCRIPT + html[at:]


def missing_pages():
    """The real pages whose files are not installed."""
    return [path for _, path in REAL_PAGES if local_file(path) is None]


def local_file(url_path):
    """The installed file behind a /doc/... address, or None: only files that
    resolve to somewhere under /usr/share are served."""
    for mount, folder in DOC_ROOTS.items():
        if url_path.startswith(mount):
            path = os.path.realpath(os.path.join(folder, url_path[len(mount):]))
            if path.startswith(SERVED_TREE) and os.path.isfile(path):
                return path
    return None


def read(url_path):
    """(content type, bytes) of a /doc/... address, or None when there is no
    such file."""
    path = local_file(url_path)
    if path is None:
        return None
    ext = os.path.splitext(path)[1]
    with open(path, "rb") as f:
        body = f.read()
    if ext == ".html":
        body = with_beacon(body)
    return CONTENT_TYPES.get(ext, "application/octet-stream"), body
