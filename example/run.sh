#!/usr/bin/env bash
# Builds zrp and runs it on the bundled example log in a scratch folder,
# leaving the site under scratch/example/LOGS (open INDEX.HTM in a browser).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$root/build/example" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DZRP_TESTS=OFF >/dev/null
cmake --build "$root/build/example" -j "$(nproc)" --target zrp >/dev/null

work="$root/scratch/example"
rm -rf "$work"
mkdir -p "$work/LOGS" "$work/DB"
cp "$root/example/games.log" "$work/GAMES.LOG"
cp "$root/example/zrp.cfg" "$work/zrp.cfg"
[ -d "$root/site/DATA" ] && cp -r "$root/site/DATA" "$work/DATA"
[ -d "$root/site/DOCS" ] && cp -r "$root/site/DOCS" "$work/DOCS"
cd "$work"
"$root/build/example/zrp"
echo "site: $work/LOGS/INDEX.HTM"
