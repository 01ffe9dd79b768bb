#!/usr/bin/env python3
"""Checks a zrp statistics site: every link, picture and style sheet of every
page resolves, and the main pages load in Chromium with their style sheet
applied and their pictures decoded. Takes screenshots of those pages.

  browser_check.py [--chromium PATH] [--out DIR] [--no-browser] [--axe FILE] [--tournament] SITE

SITE is the folder that holds LOGS, DATA and DOCS (the HTMLOUTPUT folder of
the run). Exit status 0 when everything loads, 1 when something does not
(each fault is printed), 2 on wrong use.

Two checks:
1. Files. Every .HTM page below SITE is parsed; each href, src and
   background that is a relative address must name a file that exists,
   spelled exactly (web servers are case-sensitive), inside SITE. The same
   for url() and @import in the style sheets that the pages link.
2. Browser. The index, a game summary page, a player page and a chat page
   (those of the first game that has a chat page), the overall page and the
   documentation page are opened in headless Chromium through its DevTools
   pipe. The site is served by a small web server on 127.0.0.1, as a real
   server would serve it: Chromium never applies a style sheet from disk
   (file:) unless its name ends in .css, and the site's is DEFAULTS.DAT. The
   server sends it as application/octet-stream, the type that a server which
   does not know .DAT sends. A page fails when a request of it fails, when
   a style sheet has not loaded (or was refused), when the body is not
   styled by it, when a picture has not been decoded, or when it is wider
   than a narrow window. Each page is shot at 1280 and at 390 pixels width
   into the output folder. On a modern site (SITESTYLE=MODERN) the players,
   a career, rankings and maps pages are opened too, and the page of the
   first tournament game (--tournament: the site must have one). Every page
   in the modern frame (it links SITE.CSS; the chat pages of games stored
   with their chat are such pages) is also checked as on a phone and, with
   --axe, by axe-core.

Standard library only.
"""

import argparse
import base64
import fcntl
import functools
import html.parser
import http.server
import json
import os
import pathlib
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

WIDE = (1280, 900)
NARROW = (390, 844)
MAX_SHOT_HEIGHT = 6000
PAGE_TIMEOUT = 30.0


# --------------------------------------------------------------------------
# 1. Files


class RefParser(html.parser.HTMLParser):
    """Collects the addresses that a page refers to."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.refs = []  # (tag, attribute, value, is_stylesheet)

    def handle_starttag(self, tag, attrs):
        attrs = {k.lower(): (v or "") for k, v in attrs}
        stylesheet = tag == "link" and "stylesheet" in attrs.get("rel", "").lower().split()
        for name in ("href", "src", "background"):
            if name in attrs:
                self.refs.append((tag, name, attrs[name], stylesheet))

    handle_startendtag = handle_starttag


CSS_REF = re.compile(r"""url\(\s*(['"]?)([^'")]*)\1\s*\)|@import\s+(['"])([^'"]+)\3""")


def local_target(value):
    """The path part of a relative address, or None for a foreign one."""
    value = value.strip()
    if not value or value.startswith("#"):
        return None
    parts = urllib.parse.urlsplit(value)
    if parts.scheme or parts.netloc:
        return None  # http:, mailto:, data: ... are not the site's files
    return urllib.parse.unquote(parts.path) or None


def exists_exactly(path):
    """True when path exists with every part spelled exactly as given."""
    path = pathlib.Path(path)
    if not path.exists():
        return False
    for part in [path, *path.parents]:
        if part.parent == part:
            break
        try:
            names = os.listdir(part.parent)
        except OSError:
            return False
        if part.name not in names:
            return False
    return True


def check_ref(site, base_dir, where, value, faults):
    """Checks one address; returns the resolved path when it is a local file."""
    target = local_target(value)
    if target is None:
        return None
    resolved = pathlib.Path(os.path.normpath(base_dir / target))
    try:
        resolved.relative_to(site)
    except ValueError:
        faults.append(f"{where}: {value!r} points outside the site ({resolved})")
        return None
    if not exists_exactly(resolved):
        faults.append(f"{where}: {value!r} does not exist ({resolved})")
        return None
    return resolved


def check_files(site):
    """Checks every page below site; returns (faults, number of pages)."""
    faults = []
    pages = sorted(p for p in site.rglob("*") if p.suffix.upper() in (".HTM", ".HTML") and p.is_file())
    sheets = set()
    for page in pages:
        parser = RefParser()
        parser.feed(page.read_bytes().decode("latin-1"))
        parser.close()
        rel = page.relative_to(site)
        for tag, attr, value, stylesheet in parser.refs:
            if tag == "body" and attr == "background" and not value.strip():
                continue  # background="" asks for no picture
            where = f"{rel}: <{tag} {attr}>"
            resolved = check_ref(site, page.parent, where, value, faults)
            if resolved is not None and stylesheet:
                sheets.add(resolved)
            if stylesheet and resolved is None and local_target(value) is None:
                faults.append(f"{where}: style sheet {value!r} is not a file of the site")
    for sheet in sorted(sheets):
        text = sheet.read_bytes().decode("latin-1")
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        for match in CSS_REF.finditer(text):
            value = match.group(2) if match.group(2) is not None else match.group(4)
            check_ref(site, sheet.parent, f"{sheet.relative_to(site)}: url", value, faults)
    return faults, len(pages)


def is_tournament(summary):
    """True when a modern game page shows a tournament's game type."""
    match = re.search(r"<li>Type<b>([^<]*)</b>", summary.read_bytes().decode("utf-8", "replace"))
    return bool(match) and "tournament" in match.group(1).lower()


def pick_pages(site, tournament=False):
    """The pages that the browser opens: [(name, path)], plus faults."""
    faults = []
    picked = []
    logs = site / "LOGS"
    index = logs / "INDEX.HTM"
    if index.is_file():
        picked.append(("index", index))
    else:
        faults.append(f"no index page {index}")
    games = sorted(d for d in logs.glob("*.LOG") if d.is_dir()) if logs.is_dir() else []
    with_chat = [d for d in games if (d / "CHATLOG.HTM").is_file()]
    game = (with_chat or games or [None])[0]
    if game is None:
        faults.append(f"no game folder (LOGS/nnnnnnnn.LOG) in {logs}")
    else:
        summary = game / "GLOBALS.HTM"
        if summary.is_file():
            picked.append(("summary", summary))
        else:
            faults.append(f"no summary page {summary}")
        players = sorted(
            (p for p in game.glob("*D.HTM") if re.fullmatch(r"\d+D\.HTM", p.name)),
            key=lambda p: int(p.name[:-5]),
        )
        if players:
            picked.append(("player", players[0]))
        else:
            faults.append(f"no player page (nD.HTM) in {game}")
        if with_chat:
            picked.append(("chat", game / "CHATLOG.HTM"))
        else:
            faults.append("no chat page (CHATLOG.HTM) in any game folder")
    for name, path in (("overall", logs / "OVERALL.HTM"), ("docs", site / "DOCS" / "ZRP_STAT.HTM")):
        if path.is_file():
            picked.append((name, path))
    # The modern site's own pages (SITESTYLE=MODERN): its style sheet names it.
    if (logs / "SITE.CSS").is_file():
        careers = sorted(logs.glob("PLAYERS/P*.HTM"))
        # The first letter of the directory that lists someone.
        letters = [p for p in sorted(logs.glob("PLAYERS/D*.HTM")) if b"<table" in p.read_bytes()]
        for name, path in (
            ("players", logs / "PLAYERS.HTM"),
            ("career", careers[0] if careers else logs / "PLAYERS" / "P0000001.HTM"),
            ("rankings", logs / "RANKINGS.HTM"),
            ("moderankings", logs / "RANKFFA.HTM"),
            ("maps", logs / "MAPS.HTM"),
            ("find", logs / "FIND.HTM"),
            ("directory", letters[0] if letters else logs / "PLAYERS" / "DA.HTM"),
            ("help", logs / "HELP.HTM"),
        ):
            if path.is_file():
                picked.append((name, path))
            else:
                faults.append(f"no {name} page {path}")
        # The pages of a map, of two players, and of a server (a community's
        # site), where the site has them.
        for name, pattern in (
            ("awards", "AWARDS.HTM"),
            ("map", "MAPS/M*/INDEX.HTM"),
            ("head-to-head", "PLAYERS/V*/W*.HTM"),
            ("servers", "SERVERS.HTM"),
            ("server", "SERVERS/*.HTM"),
        ):
            found = sorted(logs.glob(pattern))
            if found:
                picked.append((name, found[0]))
        duels = [d / "GLOBALS.HTM" for d in games if (d / "GLOBALS.HTM").is_file()]
        duels = [p for p in duels if is_tournament(p)]
        if duels:
            picked.append(("tournament", duels[0]))
        elif tournament:
            faults.append(f"no tournament game in {logs}")
    elif tournament:
        faults.append("--tournament needs a modern site (LOGS/SITE.CSS)")
    return picked, faults


def is_modern(site, path):
    """True for a page in the modern site's own frame: it links SITE.CSS (the
    documentation page and the classic chat pages do not)."""
    if not (site / "LOGS" / "SITE.CSS").is_file():
        return False
    return re.search(rb'href="(?:\.\./)*SITE\.CSS"', path.read_bytes()) is not None


# --------------------------------------------------------------------------
# 2. Browser


class Browser:
    """Headless Chromium driven over --remote-debugging-pipe (fds 3 and 4)."""

    def __init__(self, chromium, profile):
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()

        def wire_pipes():
            read_end = fcntl.fcntl(to_child_r, fcntl.F_DUPFD, 10)
            write_end = fcntl.fcntl(from_child_w, fcntl.F_DUPFD, 10)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        args = [
            chromium,
            "--headless",
            "--disable-gpu",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--hide-scrollbars",
            "--remote-debugging-pipe",
            f"--user-data-dir={profile}",
        ]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        args.append("about:blank")
        self._log = open(profile / "chromium.log", "wb")
        self._proc = subprocess.Popen(
            args,
            stdin=subprocess.DEVNULL,
            stdout=self._log,
            stderr=self._log,
            close_fds=False,
            preexec_fn=wire_pipes,
        )
        os.close(to_child_r)
        os.close(from_child_w)
        self._buffer = b""
        self._next_id = 0
        self._events = []
        self.session = None

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:  # noqa: BLE001 - closing is best effort
            pass
        try:
            self._proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._proc.kill()
            self._proc.wait()
        os.close(self._to_child)
        os.close(self._from_child)
        self._log.close()

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self._to_child, data)
            data = data[written:]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("Chromium did not answer in time")
            ready, _, _ = select.select([self._from_child], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._from_child, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium closed its DevTools pipe (see chromium.log)")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=PAGE_TIMEOUT):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self._events.append(reply)

    def wait_event(self, method, timeout=PAGE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self._events):
                if event["method"] == method:
                    return self._events.pop(i)
            self._events.append(self._receive(deadline))

    def take_events(self):
        events, self._events = self._events, []
        return events

    def attach(self):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next((t for t in targets if t["type"] == "page"), None)
        if page is None:
            page_id = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        else:
            page_id = page["targetId"]
        self.session = self.call(
            "Target.attachToTarget", {"targetId": page_id, "flatten": True}, session=False
        )["sessionId"]
        self.call("Page.enable")
        self.call("Network.enable")
        self.call("Runtime.enable")


PAGE_PROBE = r"""
(() => {
  const sheets = [...document.querySelectorAll('link[rel~="stylesheet" i]')].map(l => ({
    href: l.getAttribute('href'),
    loaded: l.sheet !== null,
  }));
  const images = [...document.images].map(i => ({
    src: i.getAttribute('src'),
    complete: i.complete,
    width: i.naturalWidth,
  }));
  const body = document.body ? getComputedStyle(document.body) : null;
  return JSON.stringify({
    sheets,
    images,
    bodyBackground: body ? body.backgroundColor : '',
    bodyColor: body ? body.color : '',
    compatMode: document.compatMode,
    title: document.title,
    viewport: document.querySelector('meta[name="viewport"]') !== null,
    // For the modern pages on a phone: visible text under 14 px, and links
    // smaller than 44 x 44 px (the first few of each).
    smallText: [...document.querySelectorAll('body *')].filter(e => {
      const own = [...e.childNodes].some(n => n.nodeType === 3 && n.textContent.trim());
      const r = e.getBoundingClientRect();
      return own && r.width > 0 && r.height > 0 && parseFloat(getComputedStyle(e).fontSize) < 14;
    }).slice(0, 5).map(e => `${e.tagName} ${getComputedStyle(e).fontSize}: ${e.textContent.trim().slice(0, 30)}`),
    smallTargets: [...document.querySelectorAll('a[href]')].filter(a => {
      const r = a.getBoundingClientRect();
      return r.width > 0 && (r.width < 44 || r.height < 44);
    }).slice(0, 5).map(a => `${a.getAttribute('href')} ${Math.round(a.getBoundingClientRect().width)}x${Math.round(a.getBoundingClientRect().height)}`),
    width: document.documentElement.scrollWidth,
    height: document.documentElement.scrollHeight,
  });
})()
"""


def emulate(browser, width, height, phone):
    """A desktop window, or a phone: touch, device scale 3, mobile layout."""
    browser.call(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": 3 if phone else 1, "mobile": phone},
    )
    browser.call("Emulation.setTouchEmulationEnabled", {"enabled": phone})


def load_page(browser, url, size, phone=False):
    """Opens url at the given viewport; returns (probe result, failed requests)."""
    width, height = size
    emulate(browser, width, height, phone)
    browser.take_events()
    browser.call("Page.navigate", {"url": url})
    browser.wait_event("Page.loadEventFired")
    # Pictures and sheets of a file page are in by the load event; give the
    # layout one more frame before it is measured and shot.
    time.sleep(0.2)
    failures = []
    urls = {}
    for event in browser.take_events():
        if event["method"] == "Network.requestWillBeSent":
            urls[event["params"]["requestId"]] = event["params"]["request"]["url"]
        elif event["method"] == "Network.loadingFailed":
            params = event["params"]
            url_text = urls.get(params.get("requestId"), "?")
            failures.append(f"{params.get('errorText')} for {url_text}")
        elif event["method"] == "Network.responseReceived":
            response = event["params"]["response"]
            if response.get("status", 200) >= 400:
                failures.append(f"HTTP {response['status']} for {response['url']}")
        elif event["method"] == "Log.entryAdded":
            entry = event["params"]["entry"]
            if entry.get("level") == "error":
                failures.append(entry.get("text", ""))
    result = browser.call("Runtime.evaluate", {"expression": PAGE_PROBE, "returnByValue": True})
    probe = json.loads(result["result"]["value"])
    return probe, failures


def screenshot(browser, probe, size, path, phone=False):
    width, _ = size
    height = max(size[1], min(int(probe["height"]), MAX_SHOT_HEIGHT))
    emulate(browser, width, height, phone)
    time.sleep(0.1)
    shot = browser.call("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False})
    path.write_bytes(base64.b64decode(shot["data"]))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site as a web server that does not know .DAT would."""

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".DAT": "application/octet-stream",
        ".dat": "application/octet-stream",
        ".HTM": "text/html",
        ".JPG": "image/jpeg",
    }

    def log_message(self, *args):
        pass


def serve(site):
    """Starts a web server for site on 127.0.0.1; returns (server, base URL)."""
    handler = functools.partial(QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


AXE_RUN = r"""
axe.run(document, {resultTypes: ['violations']}).then(r => JSON.stringify(
  r.violations.filter(v => v.impact === 'serious' || v.impact === 'critical')
    .map(v => `${v.impact} ${v.id} (${v.nodes.length}x): ${v.help}: ${v.nodes[0].target.join(' ')}`)))
"""


def axe_violations(browser, axe_source):
    """The serious and critical axe-core violations of the loaded page."""
    browser.call("Runtime.evaluate", {"expression": axe_source})
    result = browser.call(
        "Runtime.evaluate",
        {"expression": AXE_RUN, "awaitPromise": True, "returnByValue": True},
        timeout=PAGE_TIMEOUT * 2,
    )
    if "exceptionDetails" in result:
        return [f"axe-core did not run: {result['exceptionDetails'].get('text')}"]
    return json.loads(result["result"]["value"])


def check_in_browser(chromium, site, pages, out, axe_source=None):
    """Loads every picked page in Chromium; returns faults. With axe_source
    (axe-core's script), the modern pages are also checked by axe-core."""
    faults = []
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="zrp-chromium-") as profile:
        # Chromium is started before the server's thread: it is forked with
        # a preexec hook, which must not run while other threads do.
        browser = Browser(chromium, pathlib.Path(profile))
        server, base = serve(site)
        try:
            browser.attach()
            browser.call("Log.enable")
            for name, path in pages:
                url = base + urllib.parse.quote(path.relative_to(site).as_posix())
                # A modern page is also checked as on a phone.
                modern = is_modern(site, path)
                for size, suffix in ((WIDE, ""), (NARROW, "-narrow")):
                    phone = modern and size == NARROW
                    probe, failures = load_page(browser, url, size, phone)
                    where = f"{name} ({path.name}, {size[0]}px)"
                    faults.extend(f"{where}: request failed: {f}" for f in failures)
                    for sheet in probe["sheets"]:
                        if not sheet["loaded"]:
                            faults.append(f"{where}: style sheet {sheet['href']} did not load")
                    if not probe["sheets"]:
                        faults.append(f"{where}: links no style sheet")
                    if probe["bodyBackground"] in ("", "rgba(0, 0, 0, 0)", "transparent"):
                        faults.append(f"{where}: the style sheet does not style the page body")
                    for image in probe["images"]:
                        if not image["complete"] or image["width"] == 0:
                            faults.append(f"{where}: picture {image['src']} did not load")
                    if size == NARROW and probe["width"] > size[0] + 1:
                        faults.append(
                            f"{where}: the page is {probe['width']}px wide on a {size[0]}px screen"
                        )
                    if modern:
                        if probe["compatMode"] != "CSS1Compat" or not probe["viewport"]:
                            faults.append(f"{where}: not in standards mode with a viewport")
                    if modern and axe_source:
                        found = axe_violations(browser, axe_source)
                        faults.extend(f"{where}: axe-core: {v}" for v in found)
                    if phone:
                        faults.extend(f"{where}: text under 14 px: {t}" for t in probe["smallText"])
                        faults.extend(
                            f"{where}: tap target under 44 px: {t}" for t in probe["smallTargets"]
                        )
                    shot = out / f"{name}{suffix}.png"
                    screenshot(browser, probe, size, shot, phone)
                    print(
                        f"  {where}: {len(probe['sheets'])} style sheet(s), "
                        f"{len(probe['images'])} picture(s), {probe['compatMode']} -> {shot}"
                    )
        finally:
            browser.close()
            server.shutdown()
            server.server_close()
    return faults


def find_chromium(given):
    for name in [given] if given else ["chromium", "chromium-browser", "google-chrome"]:
        path = shutil.which(name) if name else None
        if path:
            return path
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site", type=pathlib.Path, help="folder holding LOGS, DATA and DOCS")
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("artifacts/screenshots"))
    parser.add_argument("--chromium", help="the browser to run (default: chromium on PATH)")
    parser.add_argument("--no-browser", action="store_true", help="check the files only")
    parser.add_argument(
        "--axe", type=pathlib.Path, help="axe-core's axe.min.js: run it on the modern pages"
    )
    parser.add_argument(
        "--tournament", action="store_true", help="fail when the modern site has no tournament game"
    )
    args = parser.parse_args()

    site = args.site.resolve()
    if not site.is_dir():
        print(f"browser_check: {args.site} is no folder", file=sys.stderr)
        return 2

    faults, count = check_files(site)
    print(f"files: {count} pages checked below {site}")
    pages, pick_faults = pick_pages(site, args.tournament)
    faults += pick_faults

    if not args.no_browser:
        chromium = find_chromium(args.chromium)
        if chromium is None:
            faults.append("no chromium found (apt-get install -y chromium)")
        elif pages:
            print(f"browser: {chromium}, screenshots in {args.out}")
            try:
                axe_source = args.axe.read_text(encoding="utf-8") if args.axe else None
                faults += check_in_browser(chromium, site, pages, args.out, axe_source)
            except (RuntimeError, TimeoutError, OSError) as error:
                faults.append(f"browser: {error}")

    if faults:
        print(f"FAILED: {len(faults)} fault(s)")
        for fault in faults:
            print(f"  {fault}")
        return 1
    print("all style sheets, pictures and links load")
    return 0


if __name__ == "__main__":
    sys.exit(main())
