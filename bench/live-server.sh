#!/usr/bin/env bash
# The live-server test, longer, by hand: a real game server plays bot games
# for MINUTES (default 45) while `zrp --watch` follows its log through the
# cycle of faults of scripts/live-server-test.sh (zrp and the server killed
# mid-game, rotations while zrp is down and while it runs), repeated until
# the time is up. It prints the page latency (a game's end line to its
# page), the watch's peak memory and CPU, the faults done and the games
# compared with one run over the whole log.
#
#   bench/live-server.sh [MINUTES] [--faults LIST] [--keep]
#
# Exit status as scripts/live-server-test.sh's: 0 when the followed folder
# equals the one run's.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=45
case ${1:-} in
  '' | -*) ;;
  *[!0-9]*)
    echo "usage: bench/live-server.sh [MINUTES] [--faults LIST] [--keep]" >&2
    exit 2
    ;;
  *) minutes=$1; shift ;;
esac
exec bash scripts/live-server-test.sh --minutes "$minutes" "$@"
