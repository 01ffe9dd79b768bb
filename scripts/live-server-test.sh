#!/usr/bin/env bash
# A real game server's live log, followed by the installed zrp through
# faults, must give what one run over the whole log gives.
#
#   scripts/live-server-test.sh [--minutes N] [--faults LIST] [--keep]
#
# Debian's openarena-server (installed with apt-get when missing, as root)
# plays bot games in a network namespace that holds only the loopback
# interface, listening on 127.0.0.1 and announcing itself to no master
# server: a rotation through free for all, team deathmatch, capture the flag
# and tournament maps at eight game seconds a wall second (two minutes' time
# limit). `zrp --watch` follows its log in a working folder made by the
# installed zrp-setup (the build in $ZRP_BUILD, by default build/test or,
# when that has no programs, build/live, made when missing, is installed
# into a temporary prefix). While the games go on the test does these
# faults, one game apart, in order:
#   zrp-kill      SIGKILL to the watch in the middle of a game, restarted
#   server-kill   SIGKILL to the server in the middle of a game, restarted
#                 on the same map
#   rotate-down   the watch killed, then the log rotated by copytruncate,
#                 a game later rotated again, then the watch restarted
#   rotate-live   the log rotated by copytruncate while the watch runs
#   cron-run      a plain zrp run in the folder while the watch runs (a
#                 few kills later in the same game), as from cron
# then stops the server with "quit" in the middle of a game and the watch
# with SIGTERM. --faults takes a comma-separated subset (default: all).
# With --minutes N the cycle of faults repeats until N minutes have passed
# (bench/live-server.sh); without it, it runs once (about three minutes).
#
# At the end the working folder must equal one made by one run over the
# whole log (the rotated copies and the log joined): the same pages, the same
# DB/GAMES.QDB, the same rows in DB/STORE.DB but for which log file a game
# came from and where in it; and every stored game's kills must equal the
# Kill: lines of its game in the log, counted by scripts/live_server_check.py.
# It prints the page latency (a game's end line to its page), the watch's
# peak memory and CPU, and the games compared.
#
# Every process it starts is stopped on exit; the namespace goes with them.
# The server's home and the folders are in a temporary folder, removed after
# a pass (kept after a failure, and with --keep).
# Exit status: 0 the same, 1 a difference or a failed step, 2 wrong use.
set -euo pipefail
# Read whole before it runs: an edit of this file during a run changes
# nothing of that run.
{
root=$(cd "$(dirname "$0")/.." && pwd)
helper=$root/scripts/live_server_check.py
prog=live-server-test

say() { echo "$prog: $*"; }
die() {
  echo "$prog: $*" >&2
  exit 1
}
usage() {
  echo "usage: scripts/live-server-test.sh [--minutes N] [--faults LIST] [--keep]" >&2
  echo "  LIST: comma-separated of zrp-kill, server-kill, rotate-down, rotate-live, cron-run" >&2
  exit 2
}

minutes=0
faults=zrp-kill,server-kill,rotate-down,rotate-live,cron-run
keep=0
inside=
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) [ $# -ge 2 ] || usage; minutes=$2; shift ;;
    --faults) [ $# -ge 2 ] || usage; faults=$2; shift ;;
    --keep) keep=1 ;;
    --inside) [ $# -ge 2 ] || usage; inside=$2; shift ;;
    *) usage ;;
  esac
  shift
done
case $minutes in '' | *[!0-9]*) usage ;; esac
for fault in ${faults//,/ }; do
  case $fault in zrp-kill | server-kill | rotate-down | rotate-live | cron-run) ;; *) usage ;; esac
done

if [ -z "$inside" ]; then
  # Outside the namespace: what needs the network or the source tree.
  need=()
  # Installed, not merely known (a removed package keeps its settings).
  dpkg-query -W -f '${Status}' openarena-server 2>/dev/null | grep -q 'install ok installed' ||
    need+=(openarena-server)
  command -v ip >/dev/null 2>&1 || need+=(iproute2)
  command -v unshare >/dev/null 2>&1 || need+=(util-linux)
  if [ ${#need[@]} -gt 0 ]; then
    [ "$(id -u)" = 0 ] || die "missing ${need[*]}; install it: apt-get install -y ${need[*]}"
    say "installing ${need[*]}"
    # The package's own service would start a public server: no service
    # starts during the install.
    policy=
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      policy=/usr/sbin/policy-rc.d
      printf '#!/bin/sh\nexit 101\n' >"$policy"
      chmod +x "$policy"
      trap 'rm -f "$policy"' EXIT
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}" >/dev/null
    [ -z "$policy" ] || rm -f "$policy"
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/zrp-live.XXXXXX")
  # Until the namespace takes over, whose exit removes it.
  trap 'rm -rf "$work"' EXIT
  # The build of scripts/test.sh when there is one, else one of its own
  # (without the tests, so never in build/test). The install writes its
  # record into the build folder: another user's build is built again in
  # the temporary folder.
  build=${ZRP_BUILD:-$root/build/test}
  if [ -z "${ZRP_BUILD:-}" ] && { [ ! -x "$build/zrp" ] || [ ! -x "$build/zrp-dos" ]; }; then
    build=$root/build/live
  fi
  [ ! -d "$build" ] || [ -w "$build" ] || build=$work/build
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "building zrp in $build"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZRP_TESTS=OFF \
      -DZRP_BENCH=OFF >/dev/null
  fi
  # Nothing to do when the programs are up to date with the sources.
  cmake --build "$build" -j "${ZRP_JOBS:-2}" --target zrp zrp-dos >/dev/null
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  args=(--minutes "$minutes" --faults "$faults" --inside "$work")
  [ "$keep" = 0 ] || args+=(--keep)
  # A namespace with nothing but its own loopback interface; a normal user
  # gets one inside a user namespace of its own.
  flags=-n
  [ "$(id -u)" = 0 ] || flags=-rn
  exec unshare "$flags" -- bash "$0" "${args[@]}"
fi

# Inside the namespace.
work=$inside
ip link set lo up
[ "$(ip -o link | wc -l)" = 1 ] || die "the namespace holds more than the loopback interface"

prefix=$work/prefix
home=$work/home
log=$home/baseoa/games.log
follow=$work/follow
one=$work/one
down=$work/zrp.down
# Every run's clock a day behind the log: the clock dates no game then (it
# dates only those of a log written within minutes of it), so that the
# followed folder, which reads each game's end at once, and the one run
# over the whole log, which reads most of them long after, agree.
epoch=$(($(date +%s) - 86400))
started=$EPOCHREALTIME
server_pid=
watch_pid=
monitor_pid=
done_faults=()
passed=0

# shellcheck disable=SC2317 # called by the trap
cleanup() {
  local pid
  for pid in $monitor_pid $watch_pid $server_pid; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ "$passed" = 1 ] && [ "$keep" = 0 ]; then
    rm -rf "$work"
  else
    echo "$prog: the files of this run are in $work" >&2
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The map rotation: one vstr per map, each naming the next one.
maps=(oa_dm1 oa_dm2 ctf_gate1 oa_dm4 oa_dm5 oa_dm6 oa_ctf2 czest1tourney)
types=(0 3 4 1 0 3 4 1)
fraglimits=(15 30 0 10 15 30 0 10)
mkdir -p "$home/baseoa"
{
  echo 'set g_log games.log'
  echo 'set g_logsync 1'
  echo 'set g_doWarmup 0'
  echo 'set bot_enable 1'
  echo 'set bot_minplayers 4'
  echo 'set g_spSkill 4'
  echo 'set timelimit 2'
  echo 'set capturelimit 3'
  echo 'set sv_fps 80'
  for i in "${!maps[@]}"; do
    next=$(((i + 1) % ${#maps[@]} + 1))
    printf 'set d%d "set g_gametype %d; set fraglimit %d; devmap %s; set timescale 8; ' \
      $((i + 1)) "${types[$i]}" "${fraglimits[$i]}" "${maps[$i]}"
    printf 'set nextmap vstr d%d"\n' "$next"
  done
} >"$home/baseoa/live.cfg"
mkfifo "$work/console"
# Read-write, so that the server never sees the end of its input, and the
# test can write commands into it at any time.
exec 3<>"$work/console"

start_server() {  # start_server ENTRY (1 for the first map)
  # The wrapper sets a public master server first: every one is cleared
  # after it.
  HOME=$home /usr/games/openarena-server +set dedicated 1 +set net_ip 127.0.0.1 \
    +set sv_master1 "" +set sv_master2 "" +set sv_master3 "" +set sv_master4 "" \
    +set sv_master5 "" +set fs_homepath "$home" +exec live.cfg +vstr "d$1" \
    <&3 >>"$work/server.out" 2>&1 &
  server_pid=$!
}

watch_started=
start_watch() {
  (cd "$follow" && SOURCE_DATE_EPOCH=$epoch exec "$prefix/bin/zrp" --watch) \
    >>"$work/watch.out" 2>&1 &
  watch_pid=$!
  watch_started=$EPOCHREALTIME
  rm -f "$down"
}

# Peak resident size (kB), CPU ticks and seconds up of the watch, before it
# is stopped.
watch_stats() {
  local hwm ticks up
  hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$watch_pid/status" 2>/dev/null || echo 0)
  ticks=$(awk '{print $14 + $15}' "/proc/$watch_pid/stat" 2>/dev/null || echo 0)
  up=$(awk -v a="$watch_started" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')
  echo "${hwm:-0} ${ticks:-0} $up" >>"$work/watch.stats"
}

stop_watch() {  # stop_watch SIGNAL
  touch "$down"
  watch_stats
  kill "-$1" "$watch_pid"
  local code=0
  { wait "$watch_pid"; } 2>/dev/null || code=$?
  if [ "$1" = TERM ] && [ "$code" != 0 ]; then
    die "zrp --watch ended with exit code $code on SIGTERM (see $work/watch.out)"
  fi
  watch_pid=
}

# shellcheck disable=SC2034 # kills is read by the conditions of wait_for
ends=0 kills=0 map=-
# shellcheck disable=SC2034
read_state() {
  read -r ends kills map < <(python3 "$helper" state "$log")
}

# wait_for CONDITION WHAT: polls the log until the shell condition holds.
wait_for() {
  local deadline=$((SECONDS + 150))
  while :; do
    read_state
    eval "$1" && return 0
    kill -0 "$server_pid" 2>/dev/null || die "the server stopped while waiting for $2"
    if [ -n "$watch_pid" ] && ! kill -0 "$watch_pid" 2>/dev/null; then
      die "zrp --watch stopped while waiting for $2 (see $work/watch.out)"
    fi
    [ $SECONDS -lt $deadline ] || die "no $2 within 150 seconds (see $work/server.out)"
    sleep 0.5
  done
}
next_end() {
  read_state
  local target=$((ends + 1))
  wait_for "[ \$ends -ge $target ]" "game end"
}
mid_game() { wait_for "[ \$kills -ge ${1:-3} ]" "kills in a game"; }

# What copytruncate does: the copies move up one number, the log is copied
# to NAME.1, and the log is cut to nothing while the server goes on writing.
# Every copy is kept: the whole log is their sum.
copies() {
  local n=0
  while [ -e "$log.$((n + 1))" ]; do n=$((n + 1)); done
  echo "$n"
}
rotate() {
  local i
  for ((i = $(copies); i >= 1; i--)); do mv "$log.$i" "$log.$((i + 1))"; done
  cp "$log" "$log.1"
  truncate -s 0 "$log"
}

wants() { case ",$faults," in *",$1,"*) return 0 ;; esac; return 1; }

cycle() {
  if wants zrp-kill; then
    next_end
    mid_game
    stop_watch KILL
    sleep 1
    start_watch
    done_faults+=("zrp SIGKILL in $map")
  fi
  if wants server-kill; then
    next_end
    mid_game
    kill -KILL "$server_pid"
    { wait "$server_pid"; } 2>/dev/null || true
    local i entry=1
    for i in "${!maps[@]}"; do [ "${maps[$i]}" != "$map" ] || entry=$((i + 1)); done
    sleep 1
    start_server "$entry"
    done_faults+=("server SIGKILL in $map")
  fi
  if wants rotate-down; then
    next_end
    mid_game
    stop_watch KILL
    rotate
    next_end
    mid_game 2
    rotate
    sleep 1
    start_watch
    done_faults+=("zrp SIGKILL, two rotations, zrp restarted (in $map)")
  fi
  if wants rotate-live; then
    next_end
    mid_game
    rotate
    done_faults+=("rotation while zrp runs in $map")
  fi
  if wants cron-run; then
    mid_game 6
    # It waits for no lock: 75 says that the watch held it.
    local code=0
    (cd "$follow" && SOURCE_DATE_EPOCH=$epoch exec "$prefix/bin/zrp") >>"$work/cron.out" 2>&1 ||
      code=$?
    [ "$code" = 0 ] || [ "$code" = 75 ] || die "a zrp run beside the watch ended with $code"
    done_faults+=("a zrp run beside the watch in $map (exit code $code)")
  fi
  next_end
}

"$prefix/bin/zrp-setup" "$follow" >/dev/null
echo "LOGFILE=$log" >>"$follow/zrp.cfg"
start_server 1
# shellcheck disable=SC2016 # expanded by wait_for
wait_for '[ -e "$log" ]' "log"
start_watch
python3 "$helper" monitor "$log" "$follow/www/LOGS" "$down" "$work/latency.txt" \
  "$work/console" &
monitor_pid=$!

cycle
while [ $((SECONDS / 60)) -lt "$minutes" ]; do cycle; done

# The server stopped in the middle of a game, then the watch once it has
# read the end.
mid_game 2
echo quit >&3
for _ in $(seq 50); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.2; done
kill -KILL "$server_pid" 2>/dev/null && say "the server did not quit; killed"
{ wait "$server_pid"; } 2>/dev/null || true
server_pid=
sleep 3
stop_watch TERM
kill -KILL "$monitor_pid"
{ wait "$monitor_pid"; } 2>/dev/null || true
monitor_pid=
seconds=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN {print b - a}')

# One run over the whole log, in a folder of its own.
files=()
for ((i = $(copies); i >= 1; i--)); do files+=("$log.$i"); done
cat "${files[@]}" "$log" >"$work/whole.log"
"$prefix/bin/zrp-setup" "$one" >/dev/null
echo "LOGFILE=$work/whole.log" >>"$one/zrp.cfg"
(cd "$one" && SOURCE_DATE_EPOCH=$epoch "$prefix/bin/zrp") >"$work/one.out" 2>&1 ||
  die "the one run over the whole log failed (see $work/one.out)"

say "faults done: ${#done_faults[@]}"
for fault in "${done_faults[@]}"; do echo "  $fault"; done
status=0
python3 "$helper" report "$work/latency.txt" "$work/watch.stats" "$seconds" \
  "$follow/DB/STORE.DB"
python3 "$helper" compare "$follow" "$one" || status=1
python3 "$helper" kills "$work/whole.log" "$one/DB/STORE.DB" "$follow/DB/STORE.DB" || status=1
[ "$status" = 0 ] || die "the followed folder differs from one run over the whole log"
passed=1
say "passed"
exit 0
}
