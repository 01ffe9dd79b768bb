#!/usr/bin/env bash
# The modern site's ratings against the npm package openskill 5.0.1 (its
# `rate` with its defaults): every real log (../shared/logs, or the folder
# ZRP_REAL_LOGS names) and a generated log are each made into a modern site
# (LOGDIALECT=AUTO, RANKMINGAMES=0) under scratch/ratings-NAME, and
# scripts/rating_check.mjs rates the games and competitors that the store
# holds and compares them with the rankings page to its two decimals.
#
#   scripts/rating-check.sh
#
# openskill is installed with npm into a temporary folder. Without npm or
# the network the check is skipped with one line, except in CI (CI=true),
# where that fails. Exit status: 0 when every site matches, 1 when one does
# not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=${ZRP_REAL_LOGS:-$root/../shared/logs}

skip() {
  if [ "${CI:-}" = true ]; then
    echo "rating-check: $1" >&2
    exit 1
  fi
  echo "rating-check: skipped: $1"
  exit 0
}

{ command -v node && command -v npm; } >/dev/null 2>&1 || skip "node or npm is missing"
command -v sqlite3 >/dev/null 2>&1 || skip "the sqlite3 program is missing"
npm_dir=$(mktemp -d)
trap 'rm -rf "$npm_dir"' EXIT
(cd "$npm_dir" && timeout 300 npm install --no-audit --no-fund --loglevel=error openskill@5.0.1 \
  >"$npm_dir/npm.txt" 2>&1) || skip "npm could not install openskill@5.0.1 (no network?)"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
build=$root/build/rating-check
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZRP_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j "${ZRP_JOBS:-$(nproc)}" --target zrp zrp-loggen >/dev/null
zrp=$build/zrp

failed=0
check() {  # check NAME LOG: the site of LOG, then its ratings against the reference
  local name=$1 log=$2 work=$root/scratch/ratings-$1
  rm -rf "$work"
  mkdir -p "$work/LOGS" "$work/DB"
  cp -r "$root/site/DATA" "$root/site/DOCS" "$work/"
  printf '%s\n' LOGFILE=GAMES.LOG LOGACTION=KILL LOCALDATABASE=TRUE SQLDATABASE=TRUE \
    SITESTYLE=MODERN RANKMINGAMES=0 LOGDIALECT=AUTO >"$work/zrp.cfg"
  cp "$log" "$work/GAMES.LOG"
  (cd "$work" && "$zrp" >"$work/run.txt" 2>&1) || { cat "$work/run.txt" >&2; failed=1; return; }
  node "$root/scripts/rating_check.mjs" "$npm_dir" "$name" "$work" || failed=1
}

"$build/bench/zrp-loggen" --games 300 --seed 7 -o "$npm_dir/generated.log" 2>/dev/null
check generated "$npm_dir/generated.log"
if [ -d "$logs" ]; then
  for log in "$logs"/*.log; do check "$(basename "$log" .log)" "$log"; done
else
  echo "rating-check: no real logs at $logs; only the generated log was checked"
fi
exit "$failed"
