#!/usr/bin/env python3
"""Writes a small hand-made statistics site, for looking at the site files
and for testing scripts/browser-check.sh before a real run has made a site.

  make_sample_site.py DIR

DIR gets DATA and DOCS (copied from site/ of this source tree) and LOGS with
an index, an overall page and one capture the flag game: its summary page,
three player pages and a chat page. The pages are written line for line the
way zrp writes them (LF line ends), with made-up numbers.
"""

import pathlib
import shutil
import sys

HEAD = (
    '<html><head><meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">\n'
    '<link REL="stylesheet" HREF="{css}" TYPE="text/css">\n'
    "<title>{title}</title>\n"
    '</head><body background="" class=bck><center>\n'
)
FOOT = "</center></body></html>\n"
GAME_CSS = "../../DATA/DEFAULTS.DAT"
TOP_CSS = "../DATA/DEFAULTS.DAT"

PLAYERS = [
    # slot, name, model, team, kills, deaths, suicides, seconds, medals
    (0, "Vexa", "sarge", 1, 14, 6, 1, 612, ["IC_CTF.JPG", "IC_EFF.JPG"]),
    (1, "Grimloc", "visor", 2, 9, 11, 0, 600, ["IC_GAU.JPG"]),
    (2, "Nyx &lt;3", "anarki", 2, 5, 8, 2, 300, []),
]


def time_text(seconds):
    return f"{seconds // 60}min" if seconds // 60 > 0 else f"{seconds}sec"


def summary_page():
    out = [HEAD.format(css=GAME_CSS, title="Q3A Fragnote: [Sample Arena] --- by Mortvane")]
    out.append('<img src="../../DATA/ZRPLOGO.JPG">\n')
    out.append("<br>\n")
    out.append("<p>\n<table border=1 cellpadding=1>\n")
    out.append(
        "<tr><td class=i>Game type</td><td class=u>Capture the Flag</td></tr> "
        "<tr><td class=i>Server name</td> <td class=u>Sample Arena</td></tr></table>\n"
    )
    out.append("<table border=0 cellpadding=1>\n")
    out.append(
        "<tr><td rowspan=1 class=r>FragLimit</td> <td rowspan=1 class=r>FlagLimit</td> "
        "<td rowspan=1 class=r>TimeLimit</td> <td rowspan=1 class=r>MapName</td>\n"
    )
    out.append(
        "</tr><tr><td class=w>n/a</td><td class=w>8</td><td class=w>15</td>"
        "<td class=w>q3ctf1</td>\n"
    )
    out.append("</tr></table>\n")
    out.append('<p><a href="CHATLOG.HTM" class="a">View CHAT logfile</a>\n')
    out.append("<p>global game statistics:\n")
    out.append("Winner team: red<br>\n")
    out.append("<br><table border=0 cellpadding=1>\n")
    out.append(
        "<tr><td class=r>Team</td><td class=r>Takes</td><td class=r>Captures</td>"
        "<td class=r>Saves</td><td class=r>Losses</td></tr>\n"
    )
    out.append(
        "<tr><td class=w>Stroggs (red)</td><td class=w>4</td><td class=w>2</td>"
        "<td class=w>3</td><td class=w>2</td></tr>\n"
    )
    out.append(
        "<tr><td class=w>blue</td><td class=w>3</td><td class=w>1</td>"
        "<td class=w>1</td><td class=w>2</td></tr>\n"
    )
    out.append("</table>\n")
    out.append("<p><table border=0 cellpadding=1>\n")
    out.append(
        "<tr><td class=r></td> <td class=r>Frags</td><td class=r>Kills</td>"
        "<td class=r>Deaths</td><td class=r>Suicides</td><td class=r>Time</td>\n"
    )
    out.append(
        "<td class=r>Team</td><td class=r>fTakes</td><td class=r>fCapts</td>"
        "<td class=r>fSaves</td><td class=r>fLosses</td>\n"
    )
    out.append("</tr>\n")
    flags = {0: (4, 2, 3, 1), 1: (3, 1, 1, 1), 2: (0, 0, 0, 1)}
    for slot, name, _model, team, k, d, s, secs, _medals in PLAYERS:
        out.append(
            f'<tr><td class=w><a href="{slot}D.HTM" class="b">{name}</a></td>'
            f"<td class=w>{k - s}</td><td class=w>{k}</td><td class=w>{d}</td>"
            f"<td class=w>{s}</td><td class=w>{time_text(secs)}</td>\n"
        )
        label = ["n/a", "red", "blue"][team]
        out.append(
            f"<td class=w>{label}</td>"
            + "".join(f"<td class=w>{v}</td>" for v in flags[slot])
            + "\n"
        )
        out.append("</tr>\n")
    out.append("</tr></table>\n")
    out.append("<p>TOTAL game duration: 10 minutes.<p>\n")
    out.append("---=== MEDAL SCORING IN THIS GAME ===---<p>\n")
    out.append("<p><table border=0 cellpadding=1><tr>\n")
    out.append("<td class=r></td><td class=r>Earned Medals</td>  <tr>\n")
    for slot, name, *_rest, medals in PLAYERS:
        if not medals:
            continue
        out.append(f'<tr><td class=w><a href="{slot}D.HTM" class="b">{name}</a></td><td class=w>\n')
        out.extend(f'<img src="../../DATA/{icon}">\n' for icon in medals)
        out.append("</td></tr>\n")
    out.append("</tr></table>\n")
    out.append("<p> <p> <p>\n")
    out.append(FOOT)
    return "".join(out)


def player_page(slot, name, model, team, kills, deaths, suicides, medals):
    out = [HEAD.format(css=GAME_CSS, title=f"Individual stats for [{name}]  --- by mortvane")]
    out.append('<img src="../../DATA/ZRPLOGO.JPG">\n')
    out.append(f"<p><p>Individual Tallix for: {name}<br>\n")
    label = ["n/a", "red", "blue"][team]
    out.append(
        "<table border=0> <tr><td class=r>Model/Team:</td>"
        f"<td class=w>{model}/{label}</td></tr></table><br>\n"
    )
    rail = kills * 2 // 3
    share = rail * 100 / kills
    out.append(f"Most kills with a Weapon: Rail gun ({share:.2f}%)<p>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append("<tr> <td class=i>Player Weapon events</td></tr></table>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append("<tr><td class=r>MOD type</td> <td class=r>Kills</td> <td class=r>Deaths</td></tr>\n")
    for mod, k, d in (
        ("Rail gun", rail, deaths // 2),
        ("Rocket launcher", kills - rail, deaths - deaths // 2),
    ):
        out.append(f"<tr><td class=w>{mod}</td> <td class=w>{k}</td> <td class=w>{d}</td> </tr>\n")
    out.append("</table>\n")
    if suicides:
        out.append("<table border=0 cellpadding=1>\n")
        out.append("<tr> <td class=i>Player Suicides by type:</td></tr></table>\n")
        out.append("<table border=0 cellpadding=1>\n")
        out.append("<tr><td class=r>Suicide Reason</td> <td class=r>Counter</td></tr>\n")
        out.append(f"<tr><td class=w>Cratered</td> <td class=w>{suicides}</td> </tr>\n")
        out.append("</table>\n")
    out.append("<p> <table border=0><tr>\n")
    out.append(
        '<td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td>'
        '<td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td></tr>\n'
    )
    enemies = [(p[1], p[4] // 2, p[5] // 2) for p in PLAYERS if p[0] != slot]
    cells = [f"<td class=w>{n}</td><td class=w>{k}</td><td class=w>{d}</td>" for n, k, d in enemies]
    row = "<tr>" + "".join(cells) + "</tr>\n"
    out.append(row)
    out.append("<p>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append("<tr> <td class=i>Player item pickups by type:</td></tr></table>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append(
        "<tr><td class=r>Item/Object</td> <td class=r>No.</td>"
        "<td class=r>Item/Object</td> <td class=r>No.</td></tr>\n"
    )
    items = [("Railgun", 3), ("Rail slugs", 7), ("Mega health", 2), ("Armor shards", 11), ("Quad damage", 1)]
    for i in range(0, len(items), 2):
        pair = items[i : i + 2]
        out.append(
            "<tr>" + "".join(f"<td class=w>{n}</td> <td class=w>{c}</td>" for n, c in pair) + "</tr>\n"
        )
    out.append("</table>\n")
    out.append("<table border=1>\n")
    for label_text, value in (
        ("Enemy flag takes", 2),
        ("Flag captures", 1),
        ("Own Flag saves", 1),
        ("Flag losses", 1),
    ):
        out.append(f'<tr> <td class="r"> {label_text} </td><td class="w"> {value}</td></tr>\n')
    out.append("</table><p>\n")
    if medals:
        out.append("EARNED MEDALS IN THIS GAME:<br>\n")
        out.extend(f'<img src="../../DATA/{icon}">\n' for icon in medals)
    out.append(FOOT)
    return "".join(out)


def chat_page():
    out = [
        '<html><head><meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">\n',
        f'<link REL="stylesheet" HREF="{GAME_CSS}" TYPE="text/css">\n',
        "<title>Q3A Fragnote - CHAT log file</title>\n",
        '</head><body background="" class=bck><center>\n',
        '<img src="../../DATA/ZRPLOGO.JPG">\n',
        "<p><table border=0 cellpadding=1>\n",
    ]
    for line in (
        "  0:12 say: Vexa: gl hf",
        "  1:40 sayteam: Grimloc: their flag is open, go go go",
        "  4:02 say: Nyx &lt;3: how do you even hit that rail",
        "  9:58 say: Vexa: gg, that was a long one, thanks all for playing tonight",
    ):
        out.append(f"<tr><td class=r>{line}</td></tr>\n")
    out.append("</table></center></body></html>\n")
    return "".join(out)


def index_page():
    out = [HEAD.format(css=TOP_CSS, title="Q3A Quick Tallix by Mortvane - nJoy/it")]
    out.append('<img src="../DATA/ZRPLOGO.JPG">\n')
    out.append("<br>ZRP_2.12beta_linux-i386<br>\n")
    out.append("Stats created @ Dec 05. 2002 -- 14:07<br><hr>\n")
    out.append('<br><a href="OVERALL.HTM" class="b">tallix through all games</a>\n')
    out.append(
        '<br><a href="../DOCS/ZRP_STAT.HTM" class="b">'
        "--== how this stat system works (documentation) ==--</a>\n"
    )
    out.append("<p>\n")
    out.append("recent games logged:<p>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append("<tr><td class=i>001</td><td class=i>\n")
    out.append(
        '<a href="00000001.LOG/GLOBALS.HTM" class="b">&gt; Sample Arena &lt;</a>'
        "</td><td class=i>q3ctf1</td></tr>\n"
    )
    out.append("</table>\n")
    out.append(FOOT)
    return "".join(out)


def overall_page():
    out = [HEAD.format(css=TOP_CSS, title=" Q3A Quick Tallix by Mortvane - nJoy/it ")]
    out.append('<img src="../DATA/ZRPLOGO.JPG">\n')
    out.append("<p>\n")
    out.append("--== OVERALL STATISTICS ==--<p>\n")
    out.append("<table border=0 cellpadding=1>\n")
    out.append("<tr><td class=r>TOTAL KILLS</td><td class=r>TOTAL SUICIDES</td></tr>\n")
    out.append("<tr><td class=w>28</td><td class=w>3</td></tr>\n")
    out.append("</table>\n<p>\nCTF Summary:<br>\n<table border=0 cellpadding=1>\n")
    out.append("<tr><td class=r>Takes</td><td class=r>Captures</td><td class=r>Saves</td></tr>\n")
    out.append("<tr><td class=w>7</td><td class=w>3</td><td class=w>4</td></tr>\n")
    out.append("</table><p>\nTotal Items picked up:<br>\n<table border=0 cellpadding=1>\n")
    out.append(
        "<tr><td class=r>Item type</td><td class=r>Picks</td><td class=r>Item type</td>"
        "<td class=r>Picks</td><td class=r>Item type</td><td class=r>Picks</td></tr>\n"
    )
    out.append("<tr>\n")
    items = ["Shotgun", "Rocket launcher", "Plasma gun", "Grenade launcher", "Railgun", "Lightning gun"]
    for k, item in enumerate(items, start=1):
        out.append(f"<td class=w>{item}</td><td class=w>{k * 3}</td>\n")
        if k % 3 == 0:
            out.append("</tr><tr>\n")
    out.append("</tr></table> <p>\n<p>\nTotal Medals collected:<br>\n")
    for icon, count in (
        ("IC_CTF.JPG", 1),
        ("IC_EFF.JPG", 1),
        ("IC_BFG.JPG", 0),
        ("IC_GAU.JPG", 1),
        ("IC_RAIL.JPG", 0),
        ("IC_GOD.JPG", 0),
    ):
        out.append(f'<IMG src="../DATA/{icon}">{count}<br>\n')
    out.append("<p>\n")
    out.append(FOOT)
    return "".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample_site.py DIR")
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1])
    if target.exists():
        sys.exit(f"make_sample_site.py: {target} exists already")
    game = target / "LOGS" / "00000001.LOG"
    game.mkdir(parents=True)
    shutil.copytree(root / "site" / "DATA", target / "DATA")
    shutil.copytree(root / "site" / "DOCS", target / "DOCS")
    (target / "LOGS" / "INDEX.HTM").write_text(index_page(), encoding="latin-1")
    (target / "LOGS" / "OVERALL.HTM").write_text(overall_page(), encoding="latin-1")
    (game / "GLOBALS.HTM").write_text(summary_page(), encoding="latin-1")
    (game / "CHATLOG.HTM").write_text(chat_page(), encoding="latin-1")
    for slot, name, model, team, k, d, s, _secs, medals in PLAYERS:
        page = player_page(slot, name, model, team, k, d, s, medals)
        (game / f"{slot}D.HTM").write_text(page, encoding="latin-1")
    print(target / "LOGS" / "INDEX.HTM")


if __name__ == "__main__":
    main()
