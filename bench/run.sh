#!/usr/bin/env bash
# The benchmark: builds zrp, zrp-dos and the log generator in release mode
# (build/bench), generates the logs, and prints one table measured in this
# run on this machine:
#   1. log run, Linux build, database off: seconds, MB/s, pages/s and the ratio
#      to the floor (cat of the log + cp -r of the LOGS tree it wrote), with
#      grep -c "Kill: " over the log for reference;
#   2. the same log with the database on, from an empty database: ratio to the
#      floor of run 1 + cp of the GAMES.QDB it made and sync;
#   3. the same log through the DOS build: ratio to the Linux build;
#   4. regeneration only, from a database of --regen-games stored games,
#      over the site of the same run before (as every run after the first
#      finds it): seconds and ratio to cp -r of the LOGS tree; beside it (4e)
#      the same into an empty LOGS;
#   5. the log of run 2 with the SQLite store on as well (SQLDATABASE=TRUE):
#      ratio to run 2;
#   –. peak resident memory of each run, and of the same runs on a 10 MB log;
#   6. a database run of a one-game log over the site of row 4: seconds, the
#      files of LOGS it opened for writing (strace, when it is there) and the
#      ratio to 4e (every page written into an empty LOGS);
#   7. the same run again with no new log (an empty GAMES.LOG);
#   3w. with BENCH_ZRP_EXE (the path of zrp.exe), run 3 again with zrp.exe
#      under Wine: its ratio to the DOS build is recorded, not a target;
#   8. the modern site (SITESTYLE=MODERN) built whole from the store of the
#      games of run 4 into an empty LOGS, and its ratio to 4e;
#   9. a run of one new game over that site, once its pages are on the disk
#      (the files of LOGS it opened for writing, as in 6) and its ratio to 8;
#      9b. the same with no new log.
#   S. the scale curve of the classic site, at each size of --scale (stored
#      games): a full build from the database into an empty LOGS, a run of one
#      new game over it and a run with nothing new, each with the files and
#      bytes it wrote (below the working folder), seconds and peak memory;
#      then the fitted growth of the one-game run (a + b per stored game);
#      then the same three runs of the modern site (SITESTYLE=MODERN) from the
#      store, its full build against the classic one.
#   C. a community: 8 server folders (one log each) storing --community
#      games in all into one store, then the community's site folder (STORE=,
#      SITESTYLE=MODERN, no log): its full build into an empty LOGS, then one
#      new game of one server (that server's run, then the site's run), with
#      the files and bytes each wrote, seconds and peak memory; on a shared
#      SQLite store and on PostgreSQL (a throwaway cluster of the bench's own
#      in build/bench/work: initdb, its socket there and no TCP port, stopped
#      after; left out where Debian's postgresql is missing).
#      --community-big adds, by hand and never in --smoke, the same rows on
#      PostgreSQL for 1,000,000 games (--community-big-games).
# Times are medians of --repeat runs with a warm page cache.
#
#   bench/run.sh [--games N] [--regen-games N] [--small-size SIZE] [--repeat R]
#                [--seed S] [--keep] [--scale "N1 N2 ..."] [--scale-only]
#                [--community N] [--community-only] [--community-big]
#                [--community-big-games N]
#   bench/run.sh --smoke     everything on tiny logs in seconds (for CI)
#   bench/run.sh --scale-only   only the scale curve (1,000, 16,000, 64,000 games)
#   bench/run.sh --community-only   only the community rows (50,000 games)
#   bench/run.sh --community-only --community-big   and the 1,000,000 games on PostgreSQL
#
# Sizes take K, M and G (powers of 1024). --keep leaves the working folders
# under build/bench/work. BENCH_ZRP and BENCH_ZRP_DOS name other programs to
# measure instead of the ones built. The table is also written to
# build/bench/results.md. With --smoke the script fails when a run exits with
# an error, when the program skips a line of a generated log, or when the
# generator's log breaks a rule of the program (bench/check_log.awk).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
data=$build/data
work=$build/work

games=50000
regen_games=10000
small_size=10M
repeat=3
seed=1
smoke=0
keep=0
scale_sizes="1000 16000 64000"
scale_only=0
community_games=50000
community_only=0
community_big=0
community_big_games=1000000

usage() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
  exit "${1:-2}"
}
while [ $# -gt 0 ]; do
  case $1 in
    --games) games=$2; shift 2 ;;
    --regen-games) regen_games=$2; shift 2 ;;
    --small-size) small_size=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --scale) scale_sizes=$2; shift 2 ;;
    --scale-only) scale_only=1; shift ;;
    --community) community_games=$2; shift 2 ;;
    --community-only) community_only=1; shift ;;
    --community-big) community_big=1; shift ;;
    --community-big-games) community_big_games=$2; shift 2 ;;
    --smoke) smoke=1; games=40; regen_games=30; small_size=64K; repeat=1; scale_sizes="10 30"
      community_games=40; shift ;;
    -h|--help) usage 0 ;;
    *) echo "bench/run.sh: unknown option $1" >&2; usage ;;
  esac
done
[ $smoke = 1 ] && community_big=0
for n in "$games" "$regen_games" "$repeat" "$seed" $scale_sizes "$community_games" \
  "$community_big_games"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "bench/run.sh: not a number: $n" >&2; exit 2; }
done
[ "$repeat" -ge 1 ] || { echo "bench/run.sh: --repeat must be 1 or more" >&2; exit 2; }

say() { echo "bench: $*" >&2; }
problems=()
problem() { problems+=("$*"); say "PROBLEM: $*"; }

# ---------------------------------------------------------------- build ---
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
mkdir -p "$build"
say "building (Release) in $build"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZRP_TESTS=OFF \
  -DZRP_BENCH=ON >"$build/cmake.log" 2>&1 || { cat "$build/cmake.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target zrp zrp-dos zrp-loggen >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log" >&2; exit 1; }
# BENCH_ZRP and BENCH_ZRP_DOS can name other programs to measure (an older
# build, say); the defaults are the ones just built.
linux_bin=${BENCH_ZRP:-$build/zrp}
dos_bin=${BENCH_ZRP_DOS:-$build/zrp-dos}
# BENCH_ZRP_EXE: zrp.exe, run under Wine (its folder in the build tree).
wine_bin=
if [ -n "${BENCH_ZRP_EXE:-}" ]; then
  wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
  export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "bench/run.sh: Wine does not start" >&2; exit 1; }
  wine_bin=$build/zrp-wine
  printf '#!/bin/sh\nexec "%s" "%s"\n' "$wine" "$(realpath "$BENCH_ZRP_EXE")" >"$wine_bin"
  chmod +x "$wine_bin"
fi
loggen=$build/bench/zrp-loggen

if [ ! -x /usr/bin/time ]; then
  say "installing GNU time for the peak memory"
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null 2>&1 ||
      { apt-get update -qq >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null 2>&1; } || true
  fi
fi
have_time=0
[ -x /usr/bin/time ] && have_time=1
[ $have_time = 1 ] || problem "/usr/bin/time is missing: no peak memory figures"

# ----------------------------------------------------------------- logs ---
mkdir -p "$data"
# gen NAME ARGS...: the log data/NAME, made again only when the generator changed.
gen() {
  local file=$data/$1
  shift
  if [ ! -s "$file" ] || [ ! -s "$file.games" ] || [ "$loggen" -nt "$file" ]; then
    local t0 t1
    t0=$(date +%s%N)
    # (a command substitution does not stop on errors by itself)
    "$loggen" "$@" --seed "$seed" -o "$file.tmp" 2>"$file.games" ||
      { cat "$file.games" >&2; rm -f "$file.tmp" "$file.games"; exit 1; }
    mv "$file.tmp" "$file"
    t1=$(date +%s%N)
    say "generated $(basename "$file"): $(stat -c %s "$file") bytes in $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", (b - a) / 1e9 }') s"
  fi
  echo "$file"
}
# The number of games in a generated log (every one of them is a game of the report).
games_in() { awk '{ print $2 }' "$1.games"; }
one_log=$(gen "games-1-s$seed.log" --games 1)
if [ $scale_only = 0 ] && [ $community_only = 0 ]; then
big_log=$(gen "games-$games-s$seed.log" --games "$games")
regen_log=$(gen "games-$regen_games-s$seed.log" --games "$regen_games")
small_log=$(gen "size-$small_size-s$seed.log" --size "$small_size")
fi

if [ $scale_only = 1 ] || [ $community_only = 1 ]; then
  :
elif [ $smoke = 1 ]; then
  # The generator is deterministic and its logs keep the program's rules.
  "$loggen" --games "$games" --seed "$seed" 2>/dev/null | cmp -s - "$big_log" ||
    problem "the generator wrote different logs for the same seed"
  for log in "$big_log" "$small_log"; do
    awk -f "$root/bench/check_log.awk" "$root/src/model/tables.cc" "$log" >&2 ||
      problem "$(basename "$log") breaks a rule of the program"
  done
else
  awk -v coverage=1 -f "$root/bench/check_log.awk" "$root/src/model/tables.cc" "$small_log" >&2 ||
    problem "$(basename "$small_log") breaks a rule of the program"
fi

# -------------------------------------------------------------- helpers ---
now() { date +%s%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b - a) / 1e9 }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maxof() { printf '%s\n' "$@" | sort -g | tail -1; }
calc() { awk "BEGIN { v = $1; printf \"$2\", v }"; }
div() { awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { if (b > 0) printf f, a / b; else printf "n/a" }'; }

# wipe DIR...: rm -rf, in parallel over the entries two levels down (the game
# folders of a LOGS tree), since one rm of half a million files takes minutes.
wipe() {
  local d
  for d in "$@"; do
    [ -e "$d" ] || continue
    find "$d" -mindepth 2 -maxdepth 2 -print0 | xargs -0 -r -n 512 -P "$jobs" rm -rf
    rm -rf "$d"
  done
}

# site DIR MODE [dos]: a fresh working folder with zrp.cfg, LOGS, DB and DATA.
# MODE: log (database off), logdb (database on), regen (no log, database on),
# again (database on, GAMES.LOG named: rows 6 and 7), logstore (database and
# store on), modern (no log, the store and the modern site on: row 8),
# modernagain (the same with GAMES.LOG named: rows 9 and 9b).
# With "dos" the lines of zrp.cfg end with CR LF: the DOS build reads its text
# files by DOS rules, where a lone LF ends no line (it would see one comment
# line and run on the defaults: no chat pages, no level shots, the log moved).
site() {
  local dir=$1 mode=$2 eol=""
  [ "${3:-}" = dos ] && eol=$'\r'
  wipe "$dir"
  mkdir -p "$dir/LOGS" "$dir/DB" "$dir/DATA/LEVELSHOTS"
  # Level shots of the stock maps; the other maps have none.
  for m in Q3DM{1..19} Q3TOURNEY{1..6} Q3CTF{1..4}; do : >"$dir/DATA/LEVELSHOTS/$m.JPG"; done
  {
    echo "; benchmark settings"
    echo "LOGACTION=NONE"
    echo "PROCESSCHATLOGS=TRUE"
    echo "LINKLEVELSHOTS=TRUE"
    [ "$mode" != log ] && echo "LOCALDATABASE=TRUE"
    [ "$mode" = regen ] && echo "LOGFILE=NOLOG.LOG"
    [ "$mode" = again ] && echo "LOGFILE=GAMES.LOG"
    [ "$mode" = logstore ] && echo "SQLDATABASE=TRUE"
    if [ "$mode" = modern ] || [ "$mode" = modernagain ]; then
      echo "SQLDATABASE=TRUE"
      echo "SITESTYLE=MODERN"
      [ "$mode" = modern ] && echo "LOGFILE=NOLOG.LOG" || echo "LOGFILE=GAMES.LOG"
    fi
    echo "; end"
  } | sed "s/\$/$eol/" >"$dir/zrp.cfg"
  return 0
}
# link_log LOG DIR: the log as DIR/GAMES.LOG (a hard link: the run leaves it alone).
link_log() { ln -f "$1" "$2/GAMES.LOG" 2>/dev/null || cp "$1" "$2/GAMES.LOG"; }

# run_program BIN DIR TAG: one timed run; sets run_s, run_rss_kb, run_rc and
# run_wchar (the bytes the program handed to write calls: the subshell's
# counters take in those of the children it has waited for).
run_program() {
  local bin=$1 dir=$2 tag=$3 t0 t1
  local out=$work/$tag
  t0=$(now)
  if [ $have_time = 1 ]; then
    if (cd "$dir" && /usr/bin/time -v -o "$out.time" "$bin" >"$out.out" 2>&1 &&
      { grep '^wchar' "/proc/$BASHPID/io" >"$out.io" 2>/dev/null || true; }); then run_rc=0; else run_rc=$?; fi
  else
    if (cd "$dir" && "$bin" >"$out.out" 2>&1 &&
      { grep '^wchar' "/proc/$BASHPID/io" >"$out.io" 2>/dev/null || true; }); then run_rc=0; else run_rc=$?; fi
  fi
  t1=$(now)
  run_s=$(secs "$t0" "$t1")
  run_wchar=$(awk '{ print $2 }' "$out.io" 2>/dev/null || true)
  [ -n "$run_wchar" ] || run_wchar=n/a
  run_rss_kb=0
  [ $have_time = 1 ] && run_rss_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$out.time")
  check_output "$tag" "$out.out" "$run_rc"
}

# check_output TAG FILE RC: notes runs that failed, did not finish or skipped lines.
declare -A status
check_output() {
  local tag=$1 file=$2 rc=$3 skipped
  skipped=$(grep -c '^Skipped line' "$file" || true)
  if [ "$rc" != 0 ]; then
    status[$tag]="exit $rc: $(grep -v '^$' "$file" | tail -1)"
    problem "$tag: exit code $rc ($(grep -v '^$' "$file" | tail -2 | tr '\n' ' '))"
  elif ! grep -Eqx $'finished\\.\r?' "$file"; then  # zrp.exe ends its lines with CR LF
    status[$tag]="did not finish (last line: $(grep -v '^$' "$file" | tail -1))"
  else
    status[$tag]="finished"
  fi
  if [ "$skipped" != 0 ]; then
    status[$tag]+=", $skipped lines skipped"
    problem "$tag: the program skipped $skipped lines of a generated log, e.g. $(grep -m1 '^Skipped line' "$file")"
  fi
}

pages() { find "$1" -type f -iname '*.htm' | wc -l; }
# expect_games TAG DIR N: a finished run must have written the pages of N games.
expect_games() {
  local found
  found=$(find "$2" -mindepth 1 -maxdepth 1 -type d | wc -l)
  if [ "${status[$1]}" = finished ] && [ "$found" != "$3" ]; then
    status[$1]+=", $found of $3 games"
    problem "$1: wrote the pages of $found games, not $3"
  fi
}
gamedirs() { find "$1" -mindepth 1 -maxdepth 1 -type d | wc -l; }

# Timed copies for the floors.
copy_tree() {  # copy_tree SRC -> seconds of cp -r SRC
  local dst=$work/copy t0 t1
  wipe "$dst"; mkdir -p "$dst"
  t0=$(now); cp -r "$1" "$dst/"; t1=$(now)
  wipe "$dst"
  secs "$t0" "$t1"
}
cat_log() { local t0 t1; t0=$(now); cat "$1" >/dev/null; t1=$(now); secs "$t0" "$t1"; }
grep_log() { local t0 t1; t0=$(now); kill_lines=$(grep -c "Kill: " "$1" || true); t1=$(now); grep_s=$(secs "$t0" "$t1"); }
copy_db() {  # seconds of cp GAMES.QDB + sync, after a sync of what was written before
  local dst=$work/copy t0 t1
  rm -rf "$dst"; mkdir -p "$dst"
  sync
  t0=$(now); cp "$1" "$dst/"; sync; t1=$(now)
  rm -rf "$dst"
  secs "$t0" "$t1"
}

# written_files BIN DIR: runs BIN once in DIR under strace (untimed) and
# prints how many files below LOGS it opened for writing ("n/a" without strace).
written_files() {
  command -v strace >/dev/null 2>&1 || { echo "n/a"; return; }
  local trace=$work/strace.txt
  (cd "$2" && strace -f -qq -e trace=open,openat,creat -o "$trace" "$1" >/dev/null 2>&1) ||
    { echo "n/a"; return; }
  # Below LOGS the program opens each file from its folder's handle (no link
  # followed): an open relative to a handle is one below LOGS too.
  grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(' "$trace" | grep -v ' = -1 ' |
    grep -cE 'openat\([0-9]+,|"(\./)?LOGS/' || true
}

# ------------------------------------------------------------ the runs ---
# bench_set SET LOG REGEN_LOG: the four runs on LOG, the regeneration from a
# database made of REGEN_LOG. Results land in the array R[SET.key].
declare -A R
bench_set() {
  local set=$1 log=$2 regen_log=$3 i
  local d=$work/$set
  local -a t1 c1 p1 r1 t2 q2 r2 t3 r3 t4 c4 r4 g1 t5 r5 t3w r3w t4e r4e t6 r6 t7 r7
  say "[$set] $(basename "$log"): $(stat -c %s "$log") bytes"
  cat "$log" >/dev/null  # warm the page cache
  for ((i = 0; i < repeat; i++)); do
    # 1. Linux build, database off; floor: cat + cp -r of the tree it wrote.
    site "$d/run1" log; link_log "$log" "$d/run1"
    run_program "$linux_bin" "$d/run1" "$set-1"
    t1+=("$run_s"); r1+=("$run_rss_kb")
    c1+=("$(cat_log "$log")"); p1+=("$(copy_tree "$d/run1/LOGS")")
    grep_log "$log"; g1+=("$grep_s")
    expect_games "$set-1" "$d/run1/LOGS" "$(games_in "$log")"
    R[$set.pages1]=$(pages "$d/run1/LOGS"); R[$set.games1]=$(gamedirs "$d/run1/LOGS")
    R[$set.sitebytes1]=$(du -sb "$d/run1/LOGS" | cut -f1)
    wipe "$d/run1"

    # 2. Linux build, database on from empty; floor: floor 1 + cp GAMES.QDB + sync.
    site "$d/run2" logdb; link_log "$log" "$d/run2"
    run_program "$linux_bin" "$d/run2" "$set-2"
    t2+=("$run_s"); r2+=("$run_rss_kb")
    expect_games "$set-2" "$d/run2/LOGS" "$(games_in "$log")"
    R[$set.pages2]=$(pages "$d/run2/LOGS")
    if [ -f "$d/run2/DB/GAMES.QDB" ]; then
      q2+=("$(copy_db "$d/run2/DB/GAMES.QDB")")
      R[$set.dbbytes]=$(stat -c %s "$d/run2/DB/GAMES.QDB")
    else
      q2+=(0); R[$set.dbbytes]=0
    fi
    wipe "$d/run2"

    # 5. The same with the store on; base: run 2.
    site "$d/run5" logstore; link_log "$log" "$d/run5"
    run_program "$linux_bin" "$d/run5" "$set-5"
    t5+=("$run_s"); r5+=("$run_rss_kb")
    expect_games "$set-5" "$d/run5/LOGS" "$(games_in "$log")"
    R[$set.storebytes]=0
    if [ -f "$d/run5/DB/STORE.DB" ]; then
      R[$set.storebytes]=$(stat -c %s "$d/run5/DB/STORE.DB")
      if command -v sqlite3 >/dev/null 2>&1; then
        local stored
        stored=$(sqlite3 "$d/run5/DB/STORE.DB" "SELECT count(*) FROM games")
        [ "$stored" = "$(games_in "$log")" ] ||
          problem "$set-5: the store holds $stored games, not $(games_in "$log")"
      fi
    elif [ "${status[$set-5]}" = finished ]; then
      problem "$set-5: no DB/STORE.DB"
    fi
    wipe "$d/run5"

    # 3. DOS build, database off (the conversion of the log included).
    site "$d/run3" log dos; link_log "$log" "$d/run3"
    run_program "$dos_bin" "$d/run3" "$set-3"
    t3+=("$run_s"); r3+=("$run_rss_kb")
    expect_games "$set-3" "$d/run3/LOGS" "$(games_in "$log")"
    R[$set.pages3]=$(pages "$d/run3/LOGS")
    wipe "$d/run3"

    # 3w. zrp.exe under Wine, as run 3.
    if [ -n "$wine_bin" ]; then
      site "$d/run3w" log dos; link_log "$log" "$d/run3w"
      run_program "$wine_bin" "$d/run3w" "$set-3w"
      t3w+=("$run_s"); r3w+=("$run_rss_kb")
      expect_games "$set-3w" "$d/run3w/LOGS" "$(games_in "$log")"
      wipe "$d/run3w"
    fi
  done
  if [ -n "$wine_bin" ]; then
    R[$set.t3w]=$(median "${t3w[@]}"); R[$set.rss3w]=$(maxof "${r3w[@]}")
  fi

  # 4. Regeneration only, from a database made once (untimed) from REGEN_LOG.
  site "$d/dbmake" logdb; link_log "$regen_log" "$d/dbmake"
  run_program "$linux_bin" "$d/dbmake" "$set-4-setup"
  R[$set.dbmake_s]=$run_s
  R[$set.regen_games]=0
  if [ -f "$d/dbmake/DB/GAMES.QDB" ]; then
    R[$set.regen_games]=$(od -An -tu2 -j2 -N2 "$d/dbmake/DB/GAMES.QDB" | tr -d ' ')
  fi
  for ((i = 0; i < repeat; i++)); do
    # 4e into an empty LOGS, then 4 over the site that left.
    site "$d/run4" regen
    [ -f "$d/dbmake/DB/GAMES.QDB" ] && cp "$d/dbmake/DB/GAMES.QDB" "$d/run4/DB/"
    run_program "$linux_bin" "$d/run4" "$set-4e"
    t4e+=("$run_s"); r4e+=("$run_rss_kb")
    run_program "$linux_bin" "$d/run4" "$set-4"
    t4+=("$run_s"); r4+=("$run_rss_kb")
    c4+=("$(copy_tree "$d/run4/LOGS")")
    expect_games "$set-4" "$d/run4/LOGS" "$(games_in "$regen_log")"
    R[$set.pages4]=$(pages "$d/run4/LOGS")
    [ $((i + 1)) = "$repeat" ] || wipe "$d/run4"
  done
  [ $keep = 1 ] || wipe "$d/dbmake"

  # 6 and 7 over the site of row 4: one new game, then no new log. Each
  # repeat adds one more game (LOGACTION=NONE leaves the log).
  site_config=$(mktemp); site "$d/cfg" again; cp "$d/cfg/zrp.cfg" "$site_config"; wipe "$d/cfg"
  cp "$site_config" "$d/run4/zrp.cfg"; rm -f "$site_config"
  for ((i = 0; i < repeat; i++)); do
    link_log "$one_log" "$d/run4"
    run_program "$linux_bin" "$d/run4" "$set-6"
    t6+=("$run_s"); r6+=("$run_rss_kb")
    rm -f "$d/run4/GAMES.LOG"; : >"$d/run4/GAMES.LOG"
    run_program "$linux_bin" "$d/run4" "$set-7"
    t7+=("$run_s"); r7+=("$run_rss_kb")
  done
  R[$set.stored6]=$(od -An -tu2 -j2 -N2 "$d/run4/DB/GAMES.QDB" 2>/dev/null | tr -d ' ')
  link_log "$one_log" "$d/run4"
  R[$set.open6]=$(written_files "$linux_bin" "$d/run4")
  rm -f "$d/run4/GAMES.LOG"; : >"$d/run4/GAMES.LOG"
  R[$set.open7]=$(written_files "$linux_bin" "$d/run4")
  [ $keep = 1 ] || wipe "$d/run4"

  R[$set.bytes]=$(stat -c %s "$log")
  R[$set.t1]=$(median "${t1[@]}"); R[$set.cat]=$(median "${c1[@]}"); R[$set.cp1]=$(median "${p1[@]}")
  R[$set.grep]=$(median "${g1[@]}"); R[$set.kills]=$kill_lines
  R[$set.t2]=$(median "${t2[@]}"); R[$set.qdb]=$(median "${q2[@]}")
  R[$set.t3]=$(median "${t3[@]}")
  R[$set.t5]=$(median "${t5[@]}"); R[$set.rss5]=$(maxof "${r5[@]}")
  R[$set.t4]=$(median "${t4[@]}"); R[$set.cp4]=$(median "${c4[@]}")
  R[$set.t4e]=$(median "${t4e[@]}"); R[$set.rss4e]=$(maxof "${r4e[@]}")
  R[$set.t6]=$(median "${t6[@]}"); R[$set.rss6]=$(maxof "${r6[@]}")
  R[$set.t7]=$(median "${t7[@]}"); R[$set.rss7]=$(maxof "${r7[@]}")
  R[$set.rss1]=$(maxof "${r1[@]}"); R[$set.rss2]=$(maxof "${r2[@]}")
  R[$set.rss3]=$(maxof "${r3[@]}"); R[$set.rss4]=$(maxof "${r4[@]}")
}

# bench_modern SET REGEN_LOG: rows 8, 9 and 9b over a store made once
# (untimed) from REGEN_LOG. Results land in R[SET.key] as well.
bench_modern() {
  local set=$1 regen_log=$2 i
  local d=$work/$set
  local -a t8 r8 t9 r9 t9b r9b
  site "$d/storemake" logstore; link_log "$regen_log" "$d/storemake"
  run_program "$linux_bin" "$d/storemake" "$set-8-setup"
  for ((i = 0; i < repeat; i++)); do
    # 8 into an empty LOGS, from the games database and the store (no site cache).
    site "$d/run8" modern
    cp "$d/storemake/DB/GAMES.QDB" "$d/storemake/DB/STORE.DB" "$d/run8/DB/" 2>/dev/null || true
    run_program "$linux_bin" "$d/run8" "$set-8"
    t8+=("$run_s"); r8+=("$run_rss_kb")
    # (beside the game folders the modern site has its PLAYERS folder)
    local found
    found=$(find "$d/run8/LOGS" -mindepth 1 -maxdepth 1 -type d -name '*.LOG' | wc -l)
    if [ "${status[$set-8]}" = finished ] && [ "$found" != "$(games_in "$regen_log")" ]; then
      status[$set-8]+=", $found of $(games_in "$regen_log") games"
      problem "$set-8: wrote the pages of $found games, not $(games_in "$regen_log")"
    fi
    R[$set.pages8]=$(pages "$d/run8/LOGS")
    # 9 and 9b over that site.
    local cfg=$d/run8/zrp.cfg
    site "$d/cfg" modernagain; cp "$d/cfg/zrp.cfg" "$cfg"; wipe "$d/cfg"
    link_log "$one_log" "$d/run8"
    # The pages of row 8 go to the disk first (untimed): the first fsync of
    # run 9 would wait for them, and a run some time after a full build does
    # not.
    sync
    run_program "$linux_bin" "$d/run8" "$set-9"
    t9+=("$run_s"); r9+=("$run_rss_kb")
    rm -f "$d/run8/GAMES.LOG"; : >"$d/run8/GAMES.LOG"
    run_program "$linux_bin" "$d/run8" "$set-9b"
    t9b+=("$run_s"); r9b+=("$run_rss_kb")
    [ $((i + 1)) = "$repeat" ] || wipe "$d/run8"
  done
  link_log "$one_log" "$d/run8"
  R[$set.open9]=$(written_files "$linux_bin" "$d/run8")
  rm -f "$d/run8/GAMES.LOG"; : >"$d/run8/GAMES.LOG"
  R[$set.open9b]=$(written_files "$linux_bin" "$d/run8")
  [ $keep = 1 ] || wipe "$d/run8" "$d/storemake"
  R[$set.t8]=$(median "${t8[@]}"); R[$set.rss8]=$(maxof "${r8[@]}")
  R[$set.t9]=$(median "${t9[@]}"); R[$set.rss9]=$(maxof "${r9[@]}")
  R[$set.t9b]=$(median "${t9b[@]}"); R[$set.rss9b]=$(maxof "${r9b[@]}")
}

mb() { calc "$1 / 1000000" "%.1f"; }
# flag TAG: a mark for the table when a run of the big log did not finish.
flag() { case ${status[$1]} in finished*) ;; *) printf ' (unfinished)' ;; esac; }
rss() { [ $have_time = 1 ] && calc "$1 / 1024" "%.1f MiB" || echo "n/a"; }

# written_since MARK DIR: "FILES BYTES" (the files below DIR changed after
# MARK, the bytes of the last run_program's write calls).
written_since() {
  printf '%s %s' "$(find "$2" -type f -newer "$1" | wc -l)" "$run_wchar"
}

# bench_scale: the scale curve of the classic site, one size after another (the
# sites of the largest sizes take most of the disk: one at a time). Results in
# R[scale.N.key]; the table in $scale_table.
scale_table=$build/scale.md
bench_scale() {
  local n i d=$work/scale mark=$work/scale.mark
  local -a t_full r_full t_one r_one t_none r_none t_mfull r_mfull t_mone r_mone t_mnone r_mnone
  for n in $scale_sizes; do
    local log
    log=$(gen "games-$n-s$seed.log" --games "$n")
    # The database and the store, made once (untimed) by a log run.
    site "$d/make" logstore; link_log "$log" "$d/make"
    run_program "$linux_bin" "$d/make" "scale-$n-setup"
    t_full=(); r_full=(); t_one=(); r_one=(); t_none=(); r_none=()
    t_mfull=(); r_mfull=(); t_mone=(); r_mone=(); t_mnone=(); r_mnone=()
    for ((i = 0; i < repeat; i++)); do
      # The full build: every page from the database into an empty LOGS.
      site "$d/site" regen
      cp "$d/make/DB/GAMES.QDB" "$d/site/DB/"
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-full"
      t_full+=("$run_s"); r_full+=("$run_rss_kb")
      R[scale.$n.wfull]=$(written_since "$mark" "$d/site")
      expect_games "scale-$n-full" "$d/site/LOGS" "$(games_in "$log")"
      # One new game over it, once its pages are on the disk, then nothing new.
      site_config=$(mktemp); site "$d/cfg" again; cp "$d/cfg/zrp.cfg" "$site_config"; wipe "$d/cfg"
      cp "$site_config" "$d/site/zrp.cfg"; rm -f "$site_config"
      link_log "$one_log" "$d/site"
      sync
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-one"
      t_one+=("$run_s"); r_one+=("$run_rss_kb")
      R[scale.$n.wone]=$(written_since "$mark" "$d/site")
      rm -f "$d/site/GAMES.LOG"; : >"$d/site/GAMES.LOG"
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-none"
      t_none+=("$run_s"); r_none+=("$run_rss_kb")
      R[scale.$n.wnone]=$(written_since "$mark" "$d/site")
      wipe "$d/site"
      # The same three runs of the modern site, from the store.
      site "$d/site" modern
      cp "$d/make/DB/GAMES.QDB" "$d/make/DB/STORE.DB" "$d/site/DB/"
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-mfull"
      t_mfull+=("$run_s"); r_mfull+=("$run_rss_kb")
      R[scale.$n.wmfull]=$(written_since "$mark" "$d/site")
      site_config=$(mktemp); site "$d/cfg" modernagain; cp "$d/cfg/zrp.cfg" "$site_config"
      wipe "$d/cfg"; cp "$site_config" "$d/site/zrp.cfg"; rm -f "$site_config"
      link_log "$one_log" "$d/site"
      sync
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-mone"
      t_mone+=("$run_s"); r_mone+=("$run_rss_kb")
      R[scale.$n.wmone]=$(written_since "$mark" "$d/site")
      rm -f "$d/site/GAMES.LOG"; : >"$d/site/GAMES.LOG"
      touch "$mark"; sleep 0.01
      run_program "$linux_bin" "$d/site" "scale-$n-mnone"
      t_mnone+=("$run_s"); r_mnone+=("$run_rss_kb")
      R[scale.$n.wmnone]=$(written_since "$mark" "$d/site")
    done
    wipe "$d/site" "$d/make"
    R[scale.$n.mfull]=$(median "${t_mfull[@]}"); R[scale.$n.rmfull]=$(maxof "${r_mfull[@]}")
    R[scale.$n.mone]=$(median "${t_mone[@]}"); R[scale.$n.rmone]=$(maxof "${r_mone[@]}")
    R[scale.$n.mnone]=$(median "${t_mnone[@]}"); R[scale.$n.rmnone]=$(maxof "${r_mnone[@]}")
    R[scale.$n.full]=$(median "${t_full[@]}"); R[scale.$n.rfull]=$(maxof "${r_full[@]}")
    R[scale.$n.one]=$(median "${t_one[@]}"); R[scale.$n.rone]=$(maxof "${r_one[@]}")
    R[scale.$n.none]=$(median "${t_none[@]}"); R[scale.$n.rnone]=$(maxof "${r_none[@]}")
  done
  kib() { awk -v b="$1" 'BEGIN { if (b ~ /^[0-9]+$/) printf "%.0f KB", b / 1000; else print b }'; }
  {
    echo "Scale curve of the classic and the modern site (${BENCH_ZRP:+program $BENCH_ZRP, bench of }commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown); medians of $repeat)"
    echo
    echo "| S | stored games | run | seconds | files changed | bytes written | ratio to the full build | target | peak RSS |"
    echo "|---|---:|---|---:|---:|---:|---:|---|---:|"
    local w
    for n in $scale_sizes; do
      read -r -a w <<<"${R[scale.$n.wfull]}"
      printf '| S | %s | full build into an empty LOGS%s | %.3f | %s | %s | | | %s |\n' "$n" \
        "$(flag "scale-$n-full")" "${R[scale.$n.full]}" "${w[0]}" "$(kib "${w[1]}")" "$(rss "${R[scale.$n.rfull]}")"
      read -r -a w <<<"${R[scale.$n.wone]}"
      printf '| S | %s | one new game%s | %.3f | %s | %s | %s | ≤ 0.02 | %s |\n' "$n" \
        "$(flag "scale-$n-one")" "${R[scale.$n.one]}" "${w[0]}" "$(kib "${w[1]}")" \
        "$(div "${R[scale.$n.one]}" "${R[scale.$n.full]}" "%.3f")" "$(rss "${R[scale.$n.rone]}")"
      read -r -a w <<<"${R[scale.$n.wnone]}"
      printf '| S | %s | nothing new%s | %.3f | %s | %s | %s | < 0.020 s | %s |\n' "$n" \
        "$(flag "scale-$n-none")" "${R[scale.$n.none]}" "${w[0]}" "$(kib "${w[1]}")" \
        "$(div "${R[scale.$n.none]}" "${R[scale.$n.full]}" "%.3f")" "$(rss "${R[scale.$n.rnone]}")"
    done
    for n in $scale_sizes; do
      read -r -a w <<<"${R[scale.$n.wmfull]}"
      printf '| S | %s | modern: full build into an empty LOGS%s (ratio to the classic one) | %.3f | %s | %s | %s | ≤ 1.5 | %s |\n' \
        "$n" "$(flag "scale-$n-mfull")" "${R[scale.$n.mfull]}" "${w[0]}" "$(kib "${w[1]}")" \
        "$(div "${R[scale.$n.mfull]}" "${R[scale.$n.full]}" "%.2f")" "$(rss "${R[scale.$n.rmfull]}")"
      read -r -a w <<<"${R[scale.$n.wmone]}"
      printf '| S | %s | modern: one new game%s | %.3f | %s | %s | %s | ≤ 0.02 | %s |\n' "$n" \
        "$(flag "scale-$n-mone")" "${R[scale.$n.mone]}" "${w[0]}" "$(kib "${w[1]}")" \
        "$(div "${R[scale.$n.mone]}" "${R[scale.$n.mfull]}" "%.3f")" "$(rss "${R[scale.$n.rmone]}")"
      read -r -a w <<<"${R[scale.$n.wmnone]}"
      printf '| S | %s | modern: nothing new%s | %.3f | %s | %s | %s | < 0.020 s | %s |\n' "$n" \
        "$(flag "scale-$n-mnone")" "${R[scale.$n.mnone]}" "${w[0]}" "$(kib "${w[1]}")" \
        "$(div "${R[scale.$n.mnone]}" "${R[scale.$n.mfull]}" "%.3f")" "$(rss "${R[scale.$n.rmnone]}")"
    done
    echo
    # Least squares over the sizes: seconds = a + b * games.
    fit() {
      awk -v label="$1" '
      { x[NR] = $1; y[NR] = $2; z[NR] = $3; sx += $1; sy += $2; sz += $3 }
      END {
        if (NR < 2) { print "Growth: one size only, no fit."; exit }
        mx = sx / NR; my = sy / NR; mz = sz / NR
        for (i = 1; i <= NR; i++) {
          dx = x[i] - mx; sxx += dx * dx; sxy += dx * (y[i] - my); sxz += dx * (z[i] - mz)
          syy += (y[i] - my) ^ 2
        }
        b = sxx > 0 ? sxy / sxx : 0; a = my - b * mx;
        r2 = (sxx > 0 && syy > 0) ? (sxy * sxy) / (sxx * syy) : 0
        bz = sxx > 0 ? sxz / sxx : 0; az = mz - bz * mx
        printf "%sGrowth of the one-game run: %.1f ms + %.3f us per stored game (R^2 %.3f);", label, a * 1000, b * 1e6, r2
        printf " nothing new: %.1f ms + %.3f us per stored game.\n", az * 1000, bz * 1e6
      }'
    }
    for n in $scale_sizes; do echo "$n ${R[scale.$n.one]} ${R[scale.$n.none]}"; done | fit ""
    echo
    for n in $scale_sizes; do echo "$n ${R[scale.$n.mone]} ${R[scale.$n.mnone]}"; done | fit "Modern: "
  } >"$scale_table"
}

# ------------------------------------------------------------ community ---
# A throwaway PostgreSQL cluster for the community rows: initdb into DIR, its
# socket in DIR and no TCP port, no password (trust, on that socket only).
# Under root the cluster's files belong to, and it runs as, "postgres".
pg_bin=
for v in /usr/lib/postgresql/*/bin; do [ -x "$v/pg_ctl" ] && pg_bin=$v; done
pg_as=()
[ "$(id -u)" = 0 ] && pg_as=(runuser -u postgres --)
pg_started=
pg_start() {
  local dir=$1
  mkdir -p "$dir"
  [ ${#pg_as[@]} = 0 ] || chown postgres: "$dir"
  "${pg_as[@]}" "$pg_bin/initdb" -D "$dir/data" -U zrp -A trust --no-sync --no-instructions \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
  "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses='' -k $dir -c fsync=off" start >"$dir/pg_ctl.log" 2>&1 ||
    { cat "$dir/pg_ctl.log" "$dir/server.log" >&2; return 1; }
  pg_started=$dir
}
pg_stop() {
  [ -n "$pg_started" ] || return 0
  "${pg_as[@]}" "$pg_bin/pg_ctl" -D "$pg_started/data" -m fast -w stop >/dev/null 2>&1 || true
  pg_started=
}
trap pg_stop EXIT

# bench_community STORE N TAG: rows C over a community of 8 servers and N
# stored games in all on STORE ("sqlite" or "postgres"). Results in
# R[TAG.key]; a line of the table in $community_table.
community_table=$build/community.md
: >"$community_table"
bench_community() {
  local kind=$1 n=$2 tag=$3 i k d=$work/$3 mark=$work/$3.mark store
  local -a t_full r_full t_one r_one t_site r_site
  local per=$(((n + 7) / 8)) total=0
  wipe "$d"; mkdir -p "$d"
  if [ "$kind" = postgres ]; then
    pg_start "$d/pg" || { problem "$tag: the PostgreSQL cluster does not start"; return 0; }
    store="host=$d/pg dbname=postgres user=zrp"
  else
    store=$d/SHARED.DB
  fi
  # The servers' folders, each storing its log (untimed; four at once).
  for ((k = 1; k <= 8; k++)); do
    local log
    # (gen takes the seed from $seed: each server's log its own)
    log=$(seed=$((seed + 100 + k)) gen "games-$per-s$((seed + 100 + k)).log" --games "$per")
    total=$((total + $(games_in "$log")))
    mkdir -p "$d/s$k/LOGS" "$d/s$k/DB"
    printf '%s\n' "; benchmark settings" "LOGACTION=NONE" "LOCALDATABASE=TRUE" \
      "SQLDATABASE=TRUE" "SERVERKEY=s$k" "STORE=$store" "; end" >"$d/s$k/zrp.cfg"
    link_log "$log" "$d/s$k"
  done
  local t0 t1
  t0=$(now)
  # A run that finds the store busy past its timeout exits 75 and stores
  # nothing (on PostgreSQL a run holds the store for its whole commit): it
  # is run again, as cron would.
  # shellcheck disable=SC2016  # (the inner shell expands them)
  printf '%s\n' "$d"/s? | xargs -P 4 -I{} sh -c 'cd "$1" && "$2" >setup.out 2>&1; echo $? >setup.rc' _ {} "$linux_bin"
  for ((k = 1; k <= 8; k++)); do
    local tries=0
    while [ "$(cat "$d/s$k/setup.rc")" = 75 ] && [ $tries -lt 3 ]; do
      (cd "$d/s$k" && "$linux_bin" >setup.out 2>&1; echo $? >setup.rc)
      tries=$((tries + 1))
    done
    [ "$(cat "$d/s$k/setup.rc")" = 0 ] ||
      problem "$tag: server s$k's first run failed (exit $(cat "$d/s$k/setup.rc"))"
  done
  t1=$(now)
  R[$tag.setup]=$(secs "$t0" "$t1")
  mkdir -p "$d/site/LOGS"
  printf '%s\n' "; benchmark settings" "STORE=$store" "SITESTYLE=MODERN" "; end" >"$d/site/zrp.cfg"
  for ((i = 0; i < repeat; i++)); do
    # The full build: the site of every server into an empty LOGS.
    wipe "$d/site/LOGS" "$d/site/DB"; mkdir -p "$d/site/LOGS"
    sync; touch "$mark"; sleep 0.01
    run_program "$linux_bin" "$d/site" "$tag-full"
    t_full+=("$run_s"); r_full+=("$run_rss_kb")
    R[$tag.wfull]=$(written_since "$mark" "$d/site")
    # One new game of server 1: its run, then the site's.
    local one
    one=$(seed=$((seed + 1000 + i)) gen "games-1-s$((seed + 1000 + i)).log" --games 1)
    rm -f "$d/s1/GAMES.LOG"; link_log "$one" "$d/s1"
    sync; touch "$mark"; sleep 0.01
    run_program "$linux_bin" "$d/s1" "$tag-one"
    t_one+=("$run_s"); r_one+=("$run_rss_kb")
    R[$tag.wone]=$(written_since "$mark" "$d/s1")
    total=$((total + 1))
    sync; touch "$mark"; sleep 0.01
    run_program "$linux_bin" "$d/site" "$tag-site"
    t_site+=("$run_s"); r_site+=("$run_rss_kb")
    R[$tag.wsite]=$(written_since "$mark" "$d/site")
  done
  R[$tag.games]=$total
  if [ "$(find "$d/site/LOGS" -mindepth 1 -maxdepth 1 -name '*.LOG' -type d | wc -l)" != "$total" ] &&
    [ "${status[$tag-site]}" = finished ]; then
    problem "$tag: the site has the pages of $(find "$d/site/LOGS" -mindepth 1 -maxdepth 1 -name '*.LOG' -type d | wc -l) games, not $total"
  fi
  pg_stop
  [ $keep = 1 ] || wipe "$d"
  R[$tag.full]=$(median "${t_full[@]}"); R[$tag.rfull]=$(maxof "${r_full[@]}")
  R[$tag.one]=$(median "${t_one[@]}"); R[$tag.rone]=$(maxof "${r_one[@]}")
  R[$tag.site]=$(median "${t_site[@]}"); R[$tag.rsite]=$(maxof "${r_site[@]}")
  local w label="$kind, 8 servers, ${R[$tag.games]} stored games"
  kib() { awk -v b="$1" 'BEGIN { if (b ~ /^[0-9]+$/) printf "%.0f KB", b / 1000; else print b }'; }
  read -r -a w <<<"${R[$tag.wfull]}"
  printf '| C | %s | the site: full build into an empty LOGS%s | %.3f | %s | %s | | | %s |\n' "$label" \
    "$(flag "$tag-full")" "${R[$tag.full]}" "${w[0]}" "$(kib "${w[1]}")" "$(rss "${R[$tag.rfull]}")" \
    >>"$community_table"
  read -r -a w <<<"${R[$tag.wone]}"
  printf '| C | %s | a server: its run of one new game%s | %.3f | %s | %s | | | %s |\n' "$label" \
    "$(flag "$tag-one")" "${R[$tag.one]}" "${w[0]}" "$(kib "${w[1]}")" "$(rss "${R[$tag.rone]}")" \
    >>"$community_table"
  read -r -a w <<<"${R[$tag.wsite]}"
  printf '| C | %s | the site after that game%s | %.3f | %s | %s | %s | ≤ 0.02 | %s |\n' "$label" \
    "$(flag "$tag-site")" "${R[$tag.site]}" "${w[0]}" "$(kib "${w[1]}")" \
    "$(div "${R[$tag.site]}" "${R[$tag.full]}" "%.3f")" "$(rss "${R[$tag.rsite]}")" >>"$community_table"
}

# bench_communities: the rows C on SQLite and, where it is here, PostgreSQL,
# the full build on PostgreSQL against the one on SQLite.
bench_communities() {
  bench_community sqlite "$community_games" comm-sqlite
  if [ -n "$pg_bin" ]; then
    bench_community postgres "$community_games" comm-pg
    printf '| C | postgres against sqlite, %s stored games | the full build | | | | %s | ≤ 1.5 | |\n' \
      "${R[comm-pg.games]}" "$(div "${R[comm-pg.full]}" "${R[comm-sqlite.full]}" "%.2f")" \
      >>"$community_table"
    [ $community_big = 1 ] && bench_community postgres "$community_big_games" comm-pg-big
  else
    say "no PostgreSQL here (Debian's postgresql): the community rows on PostgreSQL are left out"
  fi
  {
    echo "Community of 8 servers (${BENCH_ZRP:+program $BENCH_ZRP, bench of }commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown); medians of $repeat)"
    echo
    echo "| C | store | run | seconds | files changed | bytes written | ratio to the full build | target | peak RSS |"
    echo "|---|---|---|---:|---:|---:|---:|---|---:|"
    cat "$community_table"
  } >"$community_table.tmp"
  mv "$community_table.tmp" "$community_table"
}

wipe "$work"
mkdir -p "$work"
if [ $community_only = 1 ]; then
  bench_communities
  cat "$community_table"
  if [ ${#problems[@]} -gt 0 ]; then
    echo; echo "Problems:"; printf '  %s\n' "${problems[@]}"
    [ $smoke = 1 ] && exit 1
  fi
  [ $keep = 1 ] || wipe "$work"
  exit 0
fi
if [ $scale_only = 1 ]; then
  bench_scale
  cat "$scale_table"
  if [ ${#problems[@]} -gt 0 ]; then
    echo; echo "Problems:"; printf '  %s\n' "${problems[@]}"
    [ $smoke = 1 ] && exit 1
  fi
  [ $keep = 1 ] || wipe "$work"
  exit 0
fi
bench_set big "$big_log" "$regen_log"
bench_set small "$small_log" "$small_log"
bench_modern big "$regen_log"
bench_modern small "$small_log"

# ------------------------------------------------------------ the table ---
floor1=$(calc "${R[big.cat]} + ${R[big.cp1]}" "%.4f")
floor2=$(calc "$floor1 + ${R[big.qdb]}" "%.4f")
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
mem=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)
table=$build/results.md
{
  echo "Machine: $(nproc) cores${cpu:+ ($cpu)}, $mem, $(uname -sr); $(date -u +%Y-%m-%d)"
  echo "Commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown); Release build; times are medians of $repeat run(s), warm page cache"
  echo "Log: $games games, $(mb "${R[big.bytes]}") MB (seed $seed); regeneration from the database of a $(games_in "$regen_log")-game log (its header counts ${R[big.regen_games]}); small log: $(games_in "$small_log") games, $(mb "${R[small.bytes]}") MB"
  echo
  echo "| # | run | seconds | MB/s | pages/s | floor or base (s) | ratio | target | peak RSS | peak RSS, $(mb "${R[small.bytes]}") MB log |"
  echo "|---|---|---:|---:|---:|---|---:|---|---:|---:|"
  printf '| 1 | log run, Linux build, database off%s | %.3f | %s | %s | %.3f (cat %.3f + cp -r %.3f) | %s | ≤ 1.0 | %s | %s |\n' \
    "$(flag big-1)" "${R[big.t1]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.t1]} * 1000000" "%f")" "%.0f")" \
    "$(div "${R[big.pages1]}" "${R[big.t1]}" "%.0f")" "$floor1" "${R[big.cat]}" "${R[big.cp1]}" \
    "$(div "${R[big.t1]}" "$floor1" "%.2f")" "$(rss "${R[big.rss1]}")" "$(rss "${R[small.rss1]}")"
  printf '| | grep -c "Kill: " (reference; %s lines) | %.3f | %s | | | | | | |\n' \
    "${R[big.kills]}" "${R[big.grep]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.grep]} * 1000000" "%f")" "%.0f")"
  printf '| 2 | log run, database on, from empty%s | %.3f | %s | %s | %.3f (floor 1 + cp GAMES.QDB, sync %.3f) | %s | ≤ 1.0 | %s | %s |\n' \
    "$(flag big-2)" "${R[big.t2]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.t2]} * 1000000" "%f")" "%.0f")" \
    "$(div "${R[big.pages2]}" "${R[big.t2]}" "%.0f")" "$floor2" "${R[big.qdb]}" \
    "$(div "${R[big.t2]}" "$floor2" "%.2f")" "$(rss "${R[big.rss2]}")" "$(rss "${R[small.rss2]}")"
  printf '| 3 | log run, DOS build, database off%s | %.3f | %s | %s | %.3f (run 1) | %s | ≤ 1.1 | %s | %s |\n' \
    "$(flag big-3)" "${R[big.t3]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.t3]} * 1000000" "%f")" "%.0f")" \
    "$(div "${R[big.pages3]}" "${R[big.t3]}" "%.0f")" "${R[big.t1]}" \
    "$(div "${R[big.t3]}" "${R[big.t1]}" "%.2f")" "$(rss "${R[big.rss3]}")" "$(rss "${R[small.rss3]}")"
  if [ -n "$wine_bin" ]; then
    printf '| 3w | log run, zrp.exe under Wine, database off%s | %.3f | %s | %s | %.3f (run 3) | %s | recorded | %s | %s |\n' \
      "$(flag big-3w)" "${R[big.t3w]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.t3w]} * 1000000" "%f")" "%.0f")" \
      "$(div "${R[big.pages3]}" "${R[big.t3w]}" "%.0f")" "${R[big.t3]}" \
      "$(div "${R[big.t3w]}" "${R[big.t3]}" "%.2f")" "$(rss "${R[big.rss3w]}")" "$(rss "${R[small.rss3w]}")"
  fi
  printf '| 4 | regeneration only, %s stored games, over the site of the run before%s | %.3f | | %s | %.3f (cp -r) | %s | ≤ 1.0 | %s | %s |\n' \
    "$(games_in "$regen_log")" "$(flag big-4)" "${R[big.t4]}" "$(div "${R[big.pages4]}" "${R[big.t4]}" "%.0f")" "${R[big.cp4]}" \
    "$(div "${R[big.t4]}" "${R[big.cp4]}" "%.2f")" "$(rss "${R[big.rss4]}")" "$(rss "${R[small.rss4]}")"
  printf '| 4e | the same into an empty LOGS%s | %.3f | | %s | %.3f (cp -r) | %s | ≤ 1.0 | %s | %s |\n' \
    "$(flag big-4e)" "${R[big.t4e]}" "$(div "${R[big.pages4]}" "${R[big.t4e]}" "%.0f")" "${R[big.cp4]}" \
    "$(div "${R[big.t4e]}" "${R[big.cp4]}" "%.2f")" "$(rss "${R[big.rss4e]}")" "$(rss "${R[small.rss4e]}")"
  printf '| 5 | log run, database and store on, from empty%s | %.3f | %s | %s | %.3f (run 2) | %s | ≤ 1.5 | %s | %s |\n' \
    "$(flag big-5)" "${R[big.t5]}" "$(div "${R[big.bytes]}" "$(calc "${R[big.t5]} * 1000000" "%f")" "%.0f")" \
    "" "${R[big.t2]}" \
    "$(div "${R[big.t5]}" "${R[big.t2]}" "%.2f")" "$(rss "${R[big.rss5]}")" "$(rss "${R[small.rss5]}")"
  printf '| 6 | database run, one new game, over the site of row 4 (%s stored games after), %s files of LOGS opened for writing%s | %.3f | | | %.3f (4e) | %s | ≤ 0.02 | %s | %s |\n' \
    "${R[big.stored6]}" "${R[big.open6]}" "$(flag big-6)" "${R[big.t6]}" "${R[big.t4e]}" \
    "$(div "${R[big.t6]}" "${R[big.t4e]}" "%.3f")" "$(rss "${R[big.rss6]}")" "$(rss "${R[small.rss6]}")"
  printf '| 7 | the same again, no new log, %s files of LOGS opened for writing%s | %.3f | | | %.3f (4e) | %s | ≤ 0.02 | %s | %s |\n' \
    "${R[big.open7]}" "$(flag big-7)" "${R[big.t7]}" "${R[big.t4e]}" \
    "$(div "${R[big.t7]}" "${R[big.t4e]}" "%.3f")" "$(rss "${R[big.rss7]}")" "$(rss "${R[small.rss7]}")"
  printf '| 8 | modern site, built whole from the store of %s games into an empty LOGS%s | %.3f | | %s | %.3f (4e) | %s | ≤ 1.5 | %s | %s |\n' \
    "$(games_in "$regen_log")" "$(flag big-8)" "${R[big.t8]}" "$(div "${R[big.pages8]}" "${R[big.t8]}" "%.0f")" "${R[big.t4e]}" \
    "$(div "${R[big.t8]}" "${R[big.t4e]}" "%.2f")" "$(rss "${R[big.rss8]}")" "$(rss "${R[small.rss8]}")"
  printf '| 9 | modern site, one new game over the site of row 8, %s files of LOGS opened for writing%s | %.3f | | | %.3f (8) | %s | ≤ 0.02 | %s | %s |\n' \
    "${R[big.open9]}" "$(flag big-9)" "${R[big.t9]}" "${R[big.t8]}" \
    "$(div "${R[big.t9]}" "${R[big.t8]}" "%.3f")" "$(rss "${R[big.rss9]}")" "$(rss "${R[small.rss9]}")"
  printf '| 9b | the same again, no new log, %s files of LOGS opened for writing%s | %.3f | | | %.3f (8) | %s | ≤ 0.02 | %s | %s |\n' \
    "${R[big.open9b]}" "$(flag big-9b)" "${R[big.t9b]}" "${R[big.t8]}" \
    "$(div "${R[big.t9b]}" "${R[big.t8]}" "%.3f")" "$(rss "${R[big.rss9b]}")" "$(rss "${R[small.rss9b]}")"
  echo
  echo "Peak memory target: under 16 MiB for every run. Run 1 wrote ${R[big.pages1]} pages in ${R[big.games1]} game folders ($(mb "${R[big.sitebytes1]}") MB); the database of run 2 is $(mb "${R[big.dbbytes]}") MB; building the database for run 4 took $(calc "${R[big.dbmake_s]}" "%.2f") s; the store of run 5 is $(mb "${R[big.storebytes]}") MB."
  echo "Runs: 1 ${status[big-1]}; 2 ${status[big-2]}; 3 ${status[big-3]}; 4 ${status[big-4]}; 4e ${status[big-4e]}; 5 ${status[big-5]}; 6 ${status[big-6]}; 7 ${status[big-7]}; 8 ${status[big-8]}; 9 ${status[big-9]}; 9b ${status[big-9b]} (small log: 1 ${status[small-1]}; 2 ${status[small-2]}; 3 ${status[small-3]}; 4 ${status[small-4]}; 5 ${status[small-5]}; 6 ${status[small-6]}; 7 ${status[small-7]}; 8 ${status[small-8]}; 9 ${status[small-9]}; 9b ${status[small-9b]})"
} >"$table"
bench_scale
cat "$scale_table" >>"$table"
bench_communities
{ echo; cat "$community_table"; } >>"$table"
cat "$table"

if [ ${#problems[@]} -gt 0 ]; then
  echo
  echo "Problems:"
  printf '  %s\n' "${problems[@]}"
  [ $smoke = 1 ] && exit 1
fi
[ $keep = 1 ] || wipe "$work"
exit 0
