#!/usr/bin/env bash
# Checks a statistics site in a real browser: every style sheet, picture and
# link of every page must resolve, and the index, a summary page, a player
# page, a chat page, the overall page and the documentation page must load in
# headless Chromium with their style sheet applied and their pictures shown.
# Screenshots of those pages (1280 and 390 pixels wide) go to
# artifacts/screenshots/ in the source tree.
#
#   scripts/browser-check.sh [SITE]     check SITE (default: scratch/example/www,
#                                       the site folder of example/run.sh)
#   scripts/browser-check.sh --sample   check a hand-made sample site
#   scripts/browser-check.sh --self-test
#                                       the sample must pass, and copies of it
#                                       with a missing picture, a missing style
#                                       sheet and a dead link must each fail
#
# Installs Debian's chromium when it is missing (as root, with apt-get).
# Exit status: 0 when everything loads, 1 when something does not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots="$root/artifacts/screenshots"

ensure_chromium() {
  if command -v chromium >/dev/null 2>&1; then
    return
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "browser-check: chromium is missing; install it: apt-get install -y chromium" >&2
    exit 1
  fi
  echo "browser-check: installing chromium"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq chromium fonts-dejavu-core >/dev/null
}

check() {  # check SITE SCREENSHOT-FOLDER
  python3 "$root/scripts/browser_check.py" --out "$2" "$1"
}

mode=site
site="$root/scratch/example/www"
case "${1:-}" in
  --sample) mode=sample ;;
  --self-test) mode=self-test ;;
  -h | --help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  -*) echo "browser-check: unknown option $1" >&2; exit 2 ;;
  *) site=$1 ;;
esac

ensure_chromium
rm -rf "$shots"
mkdir -p "$shots"

if [ "$mode" = site ]; then
  [ -d "$site/LOGS" ] || { echo "browser-check: no site at $site (no LOGS folder); run example/run.sh first" >&2; exit 1; }
  check "$site" "$shots"
  echo "screenshots: $shots"
  exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$root/scripts/make_sample_site.py" "$tmp/sample" >/dev/null
check "$tmp/sample" "$shots"
echo "screenshots: $shots"
[ "$mode" = self-test ] || exit 0

# Each broken copy must fail, and name what is broken.
broken() {  # broken NAME EXPECTED-TEXT COMMAND...
  local name=$1 expected=$2
  shift 2
  cp -R "$tmp/sample" "$tmp/$name"
  (cd "$tmp/$name" && "$@")
  if check "$tmp/$name" "$tmp/shots-$name" >"$tmp/$name.out" 2>&1; then
    echo "self-test: the check passed a site with $name" >&2
    cat "$tmp/$name.out" >&2
    exit 1
  fi
  if ! grep -q -- "$expected" "$tmp/$name.out"; then
    echo "self-test: the check of a site with $name did not report $expected" >&2
    cat "$tmp/$name.out" >&2
    exit 1
  fi
  echo "self-test: a site with $name fails, as it must"
}
broken "a missing picture" "IC_GAU.JPG" rm DATA/IC_GAU.JPG
broken "a missing style sheet" "DEFAULTS.DAT" rm DATA/DEFAULTS.DAT
broken "a dead link" "9D.HTM" sed -i 's/"1D.HTM"/"9D.HTM"/' LOGS/00000001.LOG/GLOBALS.HTM
broken "a picture named in small letters" "zrplogo.jpg" \
  sed -i 's/ZRPLOGO.JPG/zrplogo.jpg/' LOGS/INDEX.HTM
echo "self-test: passed"
