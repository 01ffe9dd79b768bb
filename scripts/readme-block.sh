#!/usr/bin/env bash
# Runs one block of commands of README.md as it is written there, so that
# CI tests the steps that the README gives (install, Windows):
#
#   scripts/readme-block.sh NAME
#
# The block is the indented lines between "<!-- NAME: ... -->" and
# "<!-- end -->". Run as root (CI), a leading "sudo " is dropped. Each
# command is shown before it runs; the first that fails stops the script.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
block=$(awk -v start="<!-- $name:" '
  index($0, start) == 1 { inside = 1; next }
  inside && $0 == "<!-- end -->" { exit }
  inside { sub(/^    /, ""); print }' README.md)
[ -n "$block" ] || { echo "readme-block: no block \"$name\" in README.md" >&2; exit 1; }
[ "$(id -u)" = 0 ] && block=$(printf '%s\n' "$block" | sed 's/^sudo //')
printf '%s\n' "$block" | sed 's/^/readme-block: $ /'
bash -euo pipefail -c "$block"
