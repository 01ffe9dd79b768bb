#!/usr/bin/env python3
"""Helpers of scripts/live-server-test.sh: reads the server's log, watches
the site for new game pages, and compares the folder that followed the
live log with the folder of one run over the whole log.

  live_server_check.py state LOG            where the server is: one line
      "ends kills map" (see state below)
  live_server_check.py monitor LOG PAGES DOWN OUT CONSOLE
      until killed: the wall time from each game's end line to the page of
      a new game, one line per page in OUT (skipped while the file DOWN
      exists: zrp is down on purpose); and, as a tournament map restarts
      itself after each round, "vstr nextmap" into the server's console
      (the FIFO CONSOLE) after two rounds on one map
  live_server_check.py compare FOLLOW ONE   the two working folders hold
      the same site and the same stored games
  live_server_check.py kills LOG ONE FOLLOWED
      every game's kills in the store FOLLOWED equal the Kill: lines of its
      game in LOG, counted here (the store ONE, of one run over LOG, tells
      where each game starts); every game of LOG that reached its limit
      after a minute or more is stored
  live_server_check.py report SAMPLES STATS SECONDS STORE
      the figures: page latency, the watch's peak memory and CPU, games

LOG is the log as its files are read in order: the rotated copies beside
it, oldest first (NAME.N ... NAME.1), then NAME.
"""

import glob
import os
import re
import sqlite3
import statistics
import sys
import time

# A game of the log starts at its InitGame line; its end line is the
# ShutdownGame that closes it (the last line the server writes for it).
INIT = re.compile(rb"^\s*\d+:\d\d InitGame: ")
SHUTDOWN = re.compile(rb"^\s*\d+:\d\d ShutdownGame:")
EXIT = re.compile(rb"^\s*\d+:\d\d Exit: ")
KILL = re.compile(rb"^\s*\d+:\d\d Kill: ")
STAMP = re.compile(rb"^\s*(\d+):(\d\d) ")


def log_files(log):
    """The log's files in the order they were written."""
    rotated = []
    for path in glob.glob(glob.escape(log) + ".*"):
        suffix = path[len(log) + 1:]
        if suffix.isdigit():
            rotated.append((int(suffix), path))
    return [path for _, path in sorted(rotated, reverse=True)] + [log]


def log_lines(log):
    lines = []
    for path in log_files(log):
        try:
            with open(path, "rb") as f:
                lines.extend(f.read().splitlines())
        except FileNotFoundError:
            pass
    return lines


def info(line, key):
    match = re.search(rb"\\" + key + rb"\\([^\\]*)", line)
    return match.group(1).decode("latin-1") if match else "-"


def state(log):
    """ends: ShutdownGame lines so far; kills: Kill lines of the game being
    played; map: of its InitGame."""
    ends = kills = 0
    mapname = "-"
    for line in log_lines(log):
        if INIT.match(line):
            mapname, kills = info(line, b"mapname"), 0
        elif SHUTDOWN.match(line):
            ends += 1
        elif KILL.match(line):
            kills += 1
    print(ends, kills, mapname)


def game_pages(pages):
    try:
        return {name for name in os.listdir(pages) if name.endswith(".LOG")}
    except FileNotFoundError:
        return set()


def monitor(log, pages, down, out, console):
    """Polls every 10 ms. A page counts once its folder holds GLOBALS.HTM."""
    seen = {name for name in game_pages(pages)
            if os.path.exists(os.path.join(pages, name, "GLOBALS.HTM"))}
    size, last_end, end_down = 0, None, False
    tail = b""
    tournament, rounds, moved = None, 0, True
    with open(out, "a") as samples, open(console, "w") as commands:
        while True:
            now = time.monotonic()
            try:
                current = os.path.getsize(log)
            except FileNotFoundError:
                current = 0
            if current < size:
                size, tail = 0, b""
            if current > size:
                with open(log, "rb") as f:
                    f.seek(size)
                    data = tail + f.read(current - size)
                size = current
                lines = data.split(b"\n")
                tail = lines.pop()
                for line in lines:
                    if SHUTDOWN.match(line):
                        last_end, end_down = now, os.path.exists(down)
                    elif INIT.match(line):
                        game = (info(line, b"g_gametype"), info(line, b"mapname"))
                        if game[0] != "1":
                            tournament = None
                        elif game != tournament:
                            tournament, rounds, moved = game, 0, False
                    elif EXIT.match(line) and tournament:
                        rounds += 1
                if tournament and rounds >= 2 and not moved:
                    commands.write("vstr nextmap\n")
                    commands.flush()
                    moved = True
            for name in sorted(game_pages(pages) - seen):
                if not os.path.exists(os.path.join(pages, name, "GLOBALS.HTM")):
                    continue
                seen.add(name)
                if last_end is not None and not end_down and not os.path.exists(down):
                    samples.write(f"{name} {1000 * (now - last_end):.1f}\n")
                    samples.flush()
            time.sleep(0.01)


def tree(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = f.read()
    return files


# What differs between the two folders by nature: which log file a game
# came from and where in it (the followed log is several files, the one run
# read them joined), when each log was read, and the server's key (by
# default the working folder's name) with the folder that wrote it.
PER_LOG_COLUMNS = {"logs": None, "servers": None,
                   "games": {"log_id", "first_line", "last_line", "first_byte", "last_byte",
                             "server_key"}}


def store_rows(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    tables = {}
    for (table,) in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND name NOT LIKE 'sqlite_%' ORDER BY name"):
        skip = PER_LOG_COLUMNS.get(table, set())
        if skip is None:
            continue
        columns = [row[1] for row in db.execute(f'PRAGMA table_info("{table}")')
                   if row[1] not in skip]
        select = ", ".join(f'"{c}"' for c in columns)
        rows = db.execute(f'SELECT {select} FROM "{table}"').fetchall()
        tables[table] = (columns, sorted(rows, key=repr))
    db.close()
    return tables


def compare(follow, one):
    faults = []
    expected, actual = tree(os.path.join(one, "www")), tree(os.path.join(follow, "www"))
    pages = sum(1 for name in expected if name.startswith("LOGS") and name.endswith(".HTM"))
    for name in sorted(expected.keys() | actual.keys()):
        if name not in actual:
            faults.append(f"www/{name}: missing in the followed folder")
        elif name not in expected:
            faults.append(f"www/{name}: only in the followed folder")
        elif expected[name] != actual[name]:
            faults.append(f"www/{name}: differs")
    with open(os.path.join(one, "DB", "GAMES.QDB"), "rb") as a, \
            open(os.path.join(follow, "DB", "GAMES.QDB"), "rb") as b:
        if a.read() != b.read():
            faults.append("DB/GAMES.QDB: differs")
    expected = store_rows(os.path.join(one, "DB", "STORE.DB"))
    actual = store_rows(os.path.join(follow, "DB", "STORE.DB"))
    for table in sorted(expected.keys() | actual.keys()):
        if expected.get(table) != actual.get(table):
            rows = [len(t[1]) if t else 0 for t in (expected.get(table), actual.get(table))]
            faults.append(f"DB/STORE.DB table {table}: differs ({rows[0]} rows in the one run, "
                          f"{rows[1]} followed)")
    games = len(expected.get("games", ([], []))[1])
    for fault in faults[:40]:
        print("  " + fault)
    if len(faults) > 40:
        print(f"  ... and {len(faults) - 40} more")
    print(f"compared: {games} stored games, {pages} pages: "
          + ("the same" if not faults else f"{len(faults)} differences"))
    return 0 if not faults else 1


def log_games(lines):
    """The log's games: [first line number, kills, seconds, ended, type]."""
    games = []
    for number, line in enumerate(lines, 1):
        if INIT.match(line):
            games.append({"first": number, "kills": 0, "start": stamp(line), "end": None,
                          "exit": False, "type": info(line, b"g_gametype")})
        elif not games:
            continue
        elif KILL.match(line):
            games[-1]["kills"] += 1
        elif EXIT.match(line):
            games[-1]["exit"] = True
            games[-1]["end"] = stamp(line)
    return games


def stamp(line):
    match = STAMP.match(line)
    return int(match.group(1)) * 60 + int(match.group(2)) if match else 0


def kills(log, one, followed):
    lines = log_lines(log)
    games = log_games(lines)
    by_first = {g["first"]: g for g in games}
    db = sqlite3.connect(f"file:{one}?mode=ro", uri=True)
    stored = db.execute("SELECT game_number, first_line FROM games ORDER BY game_number").fetchall()
    db.close()
    db = sqlite3.connect(f"file:{followed}?mode=ro", uri=True)
    counted = dict(db.execute("SELECT game_number, COUNT(*) FROM kills GROUP BY game_number"))
    (followed_games,) = db.execute("SELECT COUNT(*) FROM games").fetchone()
    db.close()
    faults = []
    matched = set()
    for number, first in stored:
        game = by_first.get(first)
        if game is None:
            faults.append(f"game {number}: its first line {first} is no InitGame of the log")
            continue
        matched.add(first)
        if counted.get(number, 0) != game["kills"]:
            faults.append(f"game {number} (line {first}): {counted.get(number, 0)} kills stored, "
                          f"{game['kills']} Kill: lines in the log")
    for game in games:
        # A game that reached its limit after a minute or more is one that
        # every reading keeps.
        if game["exit"] and game["end"] - game["start"] >= 60 and game["first"] not in matched:
            faults.append(f"the game of line {game['first']} (type {game['type']}, "
                          f"{game['kills']} kills) ended but is not stored")
    for fault in faults:
        print("  " + fault)
    total = sum(g["kills"] for g in games)
    print(f"kills: {len(games)} games in the log, {len(stored)} stored by the one run, "
          f"{followed_games} followed; {sum(counted.values())} kills followed, "
          f"{total} Kill: lines: "
          + ("all equal" if not faults else f"{len(faults)} faults"))
    return 0 if not faults else 1


def report(samples, stats, seconds, store):
    latencies = []
    if os.path.exists(samples):
        with open(samples) as f:
            latencies = [float(line.split()[1]) for line in f if line.strip()]
    peak_kb, cpu, alive = 0, 0.0, 0.0
    if os.path.exists(stats):
        with open(stats) as f:
            for line in f:
                hwm, ticks, up = line.split()
                peak_kb = max(peak_kb, int(hwm))
                cpu += int(ticks) / os.sysconf("SC_CLK_TCK")
                alive += float(up)
    if latencies:
        latencies.sort()
        p95 = latencies[min(len(latencies) - 1, int(0.95 * len(latencies)))]
        print(f"page latency (end line to page), {len(latencies)} games: median "
              f"{statistics.median(latencies):.0f} ms, 95th percentile {p95:.0f} ms, "
              f"max {latencies[-1]:.0f} ms")
    else:
        print("page latency: no game page was measured")
    share = 100 * cpu / alive if alive else 0
    print(f"zrp --watch: peak resident {peak_kb / 1024:.1f} MB, CPU {cpu:.1f} s in "
          f"{alive:.0f} s up ({share:.1f}% of a core)")
    db = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
    by_type = db.execute("SELECT game_type, COUNT(*) FROM games GROUP BY game_type "
                         "ORDER BY game_type").fetchall()
    db.close()
    kinds = ", ".join(f"{count} {kind}" for kind, count in by_type)
    print(f"run: {float(seconds):.0f} s; stored games: {kinds}")
    return 0


def main(argv):
    commands = {"state": (state, 1), "monitor": (monitor, 5), "compare": (compare, 2),
                "kills": (kills, 3), "report": (report, 4)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[argv[1]][0](*argv[2:]) or 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
