#!/usr/bin/env python3
"""Serves a site folder over HTTP on a free local port and checks what a
visitor can fetch there.

    serve_check.py ROOT PRIVATE...

Walks every directory listing and every link of every page from "/", and
fails when a file that answers is not below LOGS/, DATA/ or DOCS/, when
LOGS/INDEX.HTM cannot be fetched, or when one of the PRIVATE paths (the
database, zrp.cfg, the logs) answers anything but 404.
"""
import functools
import html.parser
import http.server
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request

SITE_FOLDERS = ("LOGS/", "DATA/", "DOCS/")


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value:
                self.links.append(value)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def fetch(base, path):
    try:
        with urllib.request.urlopen(base + path, timeout=10) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, b""


def main():
    root, private = sys.argv[1], sys.argv[2:]
    handler = functools.partial(Quiet, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    faults = []
    seen, queue, files = set(), [""], set()
    while queue:
        path = queue.pop()
        if path in seen:
            continue
        seen.add(path)
        status, body = fetch(base, urllib.parse.quote(path))
        if status != 200:
            continue
        if path and not path.endswith("/"):
            files.add(path)
        if path.endswith("/") or path == "" or path.upper().endswith(".HTM"):
            parser = Links()
            parser.feed(body.decode("latin-1"))
            for link in parser.links:
                target = urllib.parse.urljoin(base + urllib.parse.quote(path), link)
                if not target.startswith(base):
                    continue
                target = urllib.parse.unquote(urllib.parse.urldefrag(target)[0][len(base):])
                queue.append(target)
    for path in sorted(files):
        if not path.startswith(SITE_FOLDERS):
            faults.append("served outside the site: /" + path)
    if "LOGS/INDEX.HTM" not in files:
        faults.append("LOGS/INDEX.HTM is not served")
    for path in private:
        status, _ = fetch(base, path)
        if status != 404:
            faults.append("/%s answers %d" % (path, status))
    server.shutdown()
    print("%d files served" % len(files))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
