#!/usr/bin/env bash
# Builds zrp and runs it on the bundled example log in a scratch working
# folder made by zrp-setup, scratch/example, leaving the site in its site
# folder scratch/example/www; then prints the command that serves the site
# and the address that shows it styled (browsers apply the style sheet of
# pages served by a web server, not of pages opened from the disk).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$root/build/example" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DZRP_TESTS=OFF >/dev/null
cmake --build "$root/build/example" -j "$(nproc)" --target zrp >/dev/null

work="$root/scratch/example"
rm -rf "$work"
ZRP_SITE_DIR="$root/site" bash "$root/scripts/zrp-setup" "$work" >/dev/null
cat "$root/example/zrp.cfg" >>"$work/zrp.cfg"
cp "$root/example/games.log" "$work/GAMES.LOG"
cd "$work"
"$root/build/example/zrp"
echo "site: $work/www/LOGS/INDEX.HTM"
echo "serve it with: python3 -m http.server --bind 127.0.0.1 --directory '$work/www' 8000  # then open http://127.0.0.1:8000/LOGS/INDEX.HTM"
