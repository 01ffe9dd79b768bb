#!/usr/bin/env bash
# Runs two builds of the program on every real log and compares what they
# wrote: the site trees (diff -r), the console output, and a dump of every
# table of the store (sqlite3 .dump, sorted). A change that must not change
# behaviour shows no difference.
#
#   scripts/compare-real-logs.sh OLD_BUILD_DIR NEW_BUILD_DIR
#
# Each build dir holds zrp and zrp-dos. Every log of $ZRP_REAL_LOGS (by
# default ../shared/logs beside the project) is run by every LOGDIALECT with
# LOCALDATABASE, SQLDATABASE and SITESTYLE=MODERN, and by BASEQ3 and AUTO
# with the classic site alone, in both builds (the DOS build: the classic
# site alone). SOURCE_DATE_EPOCH fixes the clock. Exit code 1 on a difference.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
logs=${ZRP_REAL_LOGS:-$root/../shared/logs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000

# run BUILD_DIR PROGRAM OUT LOG SETTINGS...
run() {
  local dir=$1 program=$2 out=$3 log=$4
  shift 4
  mkdir -p "$out/www/LOGS" "$out/DB"
  cp "$log" "$out/GAMES.LOG"
  {
    echo "LOGFILE=GAMES.LOG"
    echo "HTMLOUTPUT=www/"
    echo "LOGACTION=NONE"
    echo "PROCESSCHATLOGS=TRUE"
    for setting in "$@"; do echo "$setting"; done
  } >"$out/zrp.cfg"
  (cd "$out" && "$dir/$program" >console.txt 2>&1; echo "exit $?" >>console.txt)
  # The SQLite files as sorted dumps; the log's file identity (device and
  # inode of the copy) is no fact of the log, nor the program's identity in
  # the site cache's header.
  local db
  for db in "$out"/DB/*.DB; do
    [ -f "$db" ] || continue
    sqlite3 "$db" .dump | sed -E 's/^(INSERT INTO logs VALUES\(.*,)[0-9]+,[0-9]+\);$/\1dev,inode);/
        s/^(INSERT INTO header VALUES\(1,)X'"'"'[0-9A-F]*'"'"',/\1program,/' |
      sort >"$db.sql"
    rm -f "$db" "$db"-*
  done
}

differ=0
compare() {
  local name=$1 program=$2
  shift 2
  local log
  for log in "$logs"/*.log; do
    local case_name
    case_name="$(basename "$log" .log)-$name-$program"
    run "$old" "$program" "$work/old/$case_name" "$log" "$@"
    run "$new" "$program" "$work/new/$case_name" "$log" "$@"
    if diff -r "$work/old/$case_name" "$work/new/$case_name" >"$work/diff.txt"; then
      echo "same: $case_name"
    else
      echo "DIFFERENT: $case_name"
      head -20 "$work/diff.txt"
      differ=1
    fi
    rm -rf "$work/old/$case_name" "$work/new/$case_name"
  done
}

for dialect in BASEQ3 OSP CPMA OPENARENA AUTO; do
  compare "$dialect-store" zrp "LOGDIALECT=$dialect" LOCALDATABASE=TRUE SQLDATABASE=TRUE \
    SITESTYLE=MODERN
done
for dialect in BASEQ3 AUTO; do
  compare "$dialect-classic" zrp "LOGDIALECT=$dialect"
  compare "$dialect-classic" zrp-dos "LOGDIALECT=$dialect"
done
compare "default-classic" zrp
compare "default-classic" zrp-dos
exit $differ
