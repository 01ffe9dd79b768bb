#!/usr/bin/env bash
# The modern site (SITESTYLE=MODERN) in a real browser: the example log,
# three real server logs one after the other (free-for-all and capture the
# flag, bots, 279 games on three index pages), a real log of a mod with
# tournament games (read with LOGDIALECT=AUTO), and a community of two
# servers in one shared store, each made into a site under
# scratch/modern-NAME, with the chat pages, and
# checked by browser_check.py: every link, picture and style sheet resolves,
# the pages load in headless Chromium without a failed request or a console
# error, and, as on a phone (390 px, touch, device scale 3), show no text
# under 14 px and no tap target under 44 px; axe-core finds no serious or
# critical violation on them, and Lighthouse (mobile preset) scores the
# example's pages (its chat page too) and the tournament site's tournament
# game and chat pages 100 for accessibility and for best practices, and at
# least 95 for search engines (SEO) and for performance.
# Screenshots go to artifacts/screenshots/modern-NAME in the source tree.
# axe-core and Lighthouse come from npm, into build/npm.
#
#   scripts/modern-site-check.sh      (ZRP_REAL_LOGS names another folder of real logs)
#
# Installs Debian's chromium when it is missing (as root, with apt-get),
# through scripts/browser-check.sh's rules. Exit status: 0 when every site
# passes, 1 when one does not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=${ZRP_REAL_LOGS:-$root/../shared/logs}  # the real logs kept beside the project

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$root/build/example" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DZRP_TESTS=OFF >/dev/null
cmake --build "$root/build/example" -j "$(nproc)" --target zrp >/dev/null
zrp=$root/build/example/zrp

if ! command -v chromium >/dev/null 2>&1; then
  [ "$(id -u)" = 0 ] || { echo "modern-site-check: chromium is missing; install it: apt-get install -y chromium" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq chromium fonts-dejavu-core >/dev/null
fi

# axe-core and Lighthouse from npm (Node from Debian when missing).
if ! command -v npm >/dev/null 2>&1; then
  [ "$(id -u)" = 0 ] || { echo "modern-site-check: npm is missing; install it: apt-get install -y nodejs npm" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq nodejs npm >/dev/null
fi
npm_dir=$root/build/npm
if [ ! -f "$npm_dir/node_modules/axe-core/axe.min.js" ] || [ ! -x "$npm_dir/node_modules/.bin/lighthouse" ]; then
  mkdir -p "$npm_dir"
  (cd "$npm_dir" && npm install --no-audit --no-fund --loglevel=error axe-core@4.10.2 lighthouse@12.2.3)
fi
axe=$npm_dir/node_modules/axe-core/axe.min.js
lighthouse=$npm_dir/node_modules/.bin/lighthouse

# lighthouse_pages SITE PAGE...: each page (below SITE) served over HTTP and
# scored on the mobile preset.
lighthouse_pages() {
  local work=$1 port=8714 failed=0
  shift
  python3 -m http.server --bind 127.0.0.1 "$port" --directory "$work" >/dev/null 2>&1 &
  local server=$!
  sleep 1
  for page in "$@"; do
    CHROME_PATH=$(command -v chromium) "$lighthouse" "http://127.0.0.1:$port/$page" --quiet \
      --chrome-flags="--headless=new --no-sandbox" --only-categories=performance,accessibility,best-practices,seo \
      --output=json --output-path="$work/lighthouse.json" || { failed=1; continue; }
    python3 - "$work/lighthouse.json" "$page" <<'PY' || failed=1
import json, sys
report = json.load(open(sys.argv[1]))
scores = {k: v["score"] for k, v in report["categories"].items()}
line = ", ".join(f"{k} {round(v * 100)}" for k, v in scores.items())
low = [a["title"] for a in report["audits"].values()
       if a.get("scoreDisplayMode") == "binary" and a.get("score") == 0]
print(f"  lighthouse {sys.argv[2]} ({report['configSettings']['formFactor']}): {line}")
for title in low:
    print(f"    failed audit: {title}")
need = {"accessibility": 1.0, "best-practices": 1.0}
sys.exit(0 if all(v is not None and v >= need.get(k, 0.95) for k, v in scores.items()) else 1)
PY
  done
  kill "$server"
  return "$failed"
}

site() {  # [dialect=D] [checks=--tournament] site NAME LOG...: one run per log, in order
  local name=$1 work=$root/scratch/modern-$1
  shift
  rm -rf "$work"
  mkdir -p "$work/LOGS" "$work/DB"
  cp -r "$root/site/DATA" "$root/site/DOCS" "$work/"
  printf '%s\n' LOGFILE=GAMES.LOG PROCESSCHATLOGS=TRUE LINKLEVELSHOTS=TRUE LOGACTION=KILL \
    LOCALDATABASE=TRUE SQLDATABASE=TRUE SITESTYLE=MODERN RANKMINGAMES=1 \
    "LOGDIALECT=${dialect:-BASEQ3}" >"$work/zrp.cfg"
  for log in "$@"; do
    cp "$log" "$work/GAMES.LOG"
    (cd "$work" && "$zrp" >"$work/run.txt" 2>&1) || { cat "$work/run.txt" >&2; exit 1; }
  done
  rm -rf "$root/artifacts/screenshots/modern-$name"
  # shellcheck disable=SC2086  # $checks: words of browser_check.py
  python3 "$root/scripts/browser_check.py" --axe "$axe" ${checks:-} \
    --out "$root/artifacts/screenshots/modern-$name" "$work"
}

# The first game page of the site in WORK that shows a tournament, and the
# first chat page in the modern frame.
first_tournament() {
  (cd "$1" && { grep -l '<li>Type<b>[^<]*Tournament' LOGS/*.LOG/GLOBALS.HTM || true; } | sed -n 1p)
}
first_chat() {
  (cd "$1" && { grep -l 'href="../SITE.CSS"' LOGS/*.LOG/CHATLOG.HTM || true; } | sed -n 1p)
}

site example "$root/example/games.log"
career=$(cd "$root/scratch/modern-example" && ls LOGS/PLAYERS/P*.HTM | head -n 1)
letter=$(cd "$root/scratch/modern-example" && grep -l '<table' LOGS/PLAYERS/D*.HTM | head -n 1)
chat=$(first_chat "$root/scratch/modern-example")
map=$(cd "$root/scratch/modern-example" && ls LOGS/MAPS/M*/INDEX.HTM | head -n 1)
pair=$(cd "$root/scratch/modern-example" && ls LOGS/PLAYERS/V*/W*.HTM | head -n 1)
[ -n "$chat" ] || { echo "modern-site-check: the example has no modern chat page" >&2; exit 1; }
lighthouse_pages "$root/scratch/modern-example" LOGS/INDEX.HTM LOGS/00000001.LOG/GLOBALS.HTM \
  LOGS/00000002.LOG/GLOBALS.HTM LOGS/00000001.LOG/0D.HTM "$career" LOGS/PLAYERS.HTM \
  LOGS/RANKINGS.HTM LOGS/RANKFFA.HTM LOGS/MAPS.HTM LOGS/OVERALL.HTM "$chat" LOGS/FIND.HTM \
  "$letter" LOGS/HELP.HTM LOGS/AWARDS.HTM "$map" "$pair"
if [ -d "$logs" ]; then
  site real "$logs/ioq3-codeminer-ffa-ctf.log" "$logs/eplus23-q132e-ffa-bots.log" \
    "$logs/q132-berserker-bots.log"
  dialect=AUTO checks=--tournament site tourney "$logs/osp-ffa-tdm-tourney.log"
  tournament=$(first_tournament "$root/scratch/modern-tourney")
  chat=$(first_chat "$root/scratch/modern-tourney")
  [ -n "$tournament" ] && [ -n "$chat" ] ||
    { echo "modern-site-check: no tournament game page or no modern chat page in modern-tourney" >&2; exit 1; }
  lighthouse_pages "$root/scratch/modern-tourney" "$tournament" "$chat"

  # A community's site: two servers' folders write into one shared store,
  # then the site's folder (no log of its own) builds every server's games,
  # with their server pages and the JSON beside the pages.
  cwork=$root/scratch/modern-community
  rm -rf "$cwork"
  for pair in "ffa:$logs/q132-berserker-bots.log" "ctf:$logs/ioq3-codeminer-ffa-ctf.log"; do
    key=${pair%%:*} log=${pair#*:}
    mkdir -p "$cwork/$key/LOGS" "$cwork/$key/DB"
    printf '%s\n' LOGFILE=GAMES.LOG PROCESSCHATLOGS=TRUE LOCALDATABASE=TRUE SQLDATABASE=TRUE \
      "STORE=$cwork/SHARED.DB" >"$cwork/$key/zrp.cfg"
    cp "$log" "$cwork/$key/GAMES.LOG"
    (cd "$cwork/$key" && "$zrp" >run.txt 2>&1) || { cat "$cwork/$key/run.txt" >&2; exit 1; }
  done
  mkdir -p "$cwork/site/LOGS"
  cp -r "$root/site/DATA" "$root/site/DOCS" "$cwork/site/"
  printf '%s\n' "STORE=$cwork/SHARED.DB" SITESTYLE=MODERN RANKMINGAMES=1 SITEJSON=TRUE \
    >"$cwork/site/zrp.cfg"
  (cd "$cwork/site" && "$zrp" >run.txt 2>&1) || { cat "$cwork/site/run.txt" >&2; exit 1; }
  rm -rf "$root/artifacts/screenshots/modern-community"
  python3 "$root/scripts/browser_check.py" --axe "$axe" \
    --out "$root/artifacts/screenshots/modern-community" "$cwork/site"
  server=$(cd "$cwork/site" && ls LOGS/SERVERS/*.HTM | head -n 1)
  lighthouse_pages "$cwork/site" LOGS/SERVERS.HTM "$server" LOGS/INDEX.HTM
else
  echo "modern-site-check: no real logs at $logs; only the example was checked"
fi
