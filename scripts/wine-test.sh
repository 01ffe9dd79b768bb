#!/usr/bin/env bash
# The Windows program: cross-builds zrp.exe with MinGW-w64, runs the tests of
# the Windows platform layer under Wine, then the DOS build's end-to-end and
# golden tests with zrp.exe under Wine in place of zrp-dos, and makes the
# Windows zip (build/windows/zrp-<version>-windows.zip).
#
# Needs g++-mingw-w64-x86-64-posix, wine64 (or wine), mandoc (or groff), and
# for SQLite dpkg-dev and tcl; .ci/run installs them. ZRP_JOBS=N sets the parallel jobs; ZRP_REAL_LOGS names
# the folder of real logs (by default ../shared/logs) as for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZRP_JOBS:-$(nproc)}
root=$PWD/build

wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine-test: no Wine found (apt-get install wine64)" >&2; exit 1; }
wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver
# Wine's own folder lives in the build tree; it says nothing unless asked.
export WINEPREFIX=$root/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The README's Windows steps as written there (SQLite for Windows from
# Debian's source package, zrp.exe and the zip), warnings as errors; then
# the tests of the Windows platform layer in the same build tree.
ZRP_WERROR=ON bash scripts/readme-block.sh windows
cmake --build build/windows -j "$jobs" --target zrp_windows_tests
# Static: zrp.exe needs no DLL beyond what every Windows has.
dlls=$(x86_64-w64-mingw32-objdump -p build/windows/zrp.exe | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "wine-test: zrp.exe needs $dlls" >&2; exit 1; }

# One Wine server for every run (persistent, ended with this script), and
# the first start of Wine, which makes its folder and takes a while, here.
"$wineserver" -p >/dev/null 2>&1 </dev/null || true
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1 </dev/null

ctest --test-dir build/windows --output-on-failure

# The DOS build's end-to-end tests, whose program is zrp.exe under Wine.
mkdir -p build/wine
wrapper=$root/wine/zrp-wine
cat >"$wrapper" <<WRAPPER
#!/bin/sh
# zrp.exe under Wine, for the DOS build's end-to-end tests. Its output goes
# through files: the helper processes that Wine starts keep the streams
# they were given open as long as the Wine server lives. Under load Wine
# now and then fails to start a program at all: it exits with 1 and says
# nothing (zrp.exe always says something first). Such a start is tried
# again, twice at most.
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all
out=\$(mktemp) && err=\$(mktemp) || exit 127
for try in 1 2 3; do
  '$wine' '$root/windows/zrp.exe' "\$@" >"\$out" 2>"\$err" </dev/null
  code=\$?
  [ \$code -ne 0 ] && [ ! -s "\$out" ] && [ ! -s "\$err" ] || break
  sleep 1
done
cat "\$out"
cat "\$err" >&2
rm -f "\$out" "\$err"
exit \$code
WRAPPER
chmod +x "$wrapper"
cmake -S . -B build/wine -G Ninja -DZRP_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZRP_BENCH=OFF -DZRP_DOS_TEST_PROGRAM="$wrapper"
cmake --build build/wine -j "$jobs" --target zrp-dos_tests
# Every test of the DOS build: those that run the program run zrp.exe (the
# others run in-process on Linux, as in the Linux build tree; they cost a
# few seconds and keep a new end-to-end test from being left out here).
ctest --test-dir build/wine --output-on-failure -j "$jobs" -R '^zrp-dos:'

# The same site as the DOS build on Linux, byte for byte, on the example log
# and the real logs of Windows servers (when shared/logs is there), with the
# database off and on; the console the same but for its CR LF.
same_as_dos() {
  local log=$1 config=$2 name a b
  name=$(basename "$log" .log)
  a=$root/wine/same/$name/dos b=$root/wine/same/$name/exe
  rm -rf "$a" "$b"
  for d in "$a" "$b"; do
    mkdir -p "$d/LOGS" "$d/DB"
    cp "$log" "$d/GAMES.LOG"
    printf '%s\r\n' $config >"$d/zrp.cfg"
  done
  (cd "$a" && SOURCE_DATE_EPOCH=1039097220 TZ=UTC "$root/wine/zrp-dos" >../dos.out 2>&1 || echo "exit $?" >>../dos.out)
  (cd "$b" && SOURCE_DATE_EPOCH=1039097220 TZ=UTC "$wrapper" >../exe.out 2>&1 || echo "exit $?" >>../exe.out)
  sed 's/\r$//' "$a/../exe.out" | cmp -s - "$a/../dos.out" ||
    { echo "wine-test: the console of zrp.exe differs on $name ($config)" >&2; diff "$a/../dos.out" "$a/../exe.out" | head >&2; return 1; }
  # The page record (DB/PAGES.MAN) holds time stamps and the program's own
  # identity, so it differs between any two programs; every other file must not.
  diff -r -x PAGES.MAN "$a" "$b" >/dev/null ||
    { echo "wine-test: the site of zrp.exe differs on $name ($config)" >&2; diff -rq -x PAGES.MAN "$a" "$b" | head >&2; return 1; }
  echo "wine-test: zrp.exe wrote what zrp-dos wrote on $name ($config)"
}
cmake --build build/wine -j "$jobs" --target zrp-dos
logs=(example/games.log)
for log in "${ZRP_REAL_LOGS:-../shared/logs}"/*win*.log; do [ -f "$log" ] && logs+=("$log"); done
for log in "${logs[@]}"; do
  same_as_dos "$log" "PROCESSCHATLOGS=TRUE LINKLEVELSHOTS=TRUE"
  same_as_dos "$log" "LOCALDATABASE=TRUE PROCESSCHATLOGS=TRUE"
done

cmake --build build/windows --target package-windows

# The zip as an admin uses it: zrp-setup.cmd makes a working folder (and
# refuses to make it twice), and zrp.exe runs in it.
pkg=$root/wine/package
rm -rf "$pkg"
mkdir -p "$pkg"
(cd "$pkg" && cmake -E tar xf "$(ls "$root"/windows/zrp-*-windows.zip)")
top=$(find "$pkg" -mindepth 1 -maxdepth 1 -type d)
source_dir=$PWD
(
  cd "$top"
  "$wine" cmd /c zrp-setup.cmd server1 >setup.out 2>&1 </dev/null ||
    { echo "wine-test: zrp-setup.cmd failed" >&2; cat setup.out >&2; exit 1; }
  diff -r TEMPLATE server1 >/dev/null || { echo "wine-test: zrp-setup.cmd made another folder" >&2; exit 1; }
  code=0
  "$wine" cmd /c zrp-setup.cmd server1 >again.out 2>&1 </dev/null || code=$?
  [ "$code" = 1 ] || { echo "wine-test: a second zrp-setup.cmd exited with $code, not 1" >&2; exit 1; }
  cp "$source_dir/example/games.log" server1/GAMES.LOG
  (cd server1 && "$wrapper" >run.out) || { echo "wine-test: zrp.exe failed in the new folder" >&2; cat server1/run.out >&2; exit 1; }
  [ -s server1/www/LOGS/INDEX.HTM ] || { echo "wine-test: no site in the new folder" >&2; exit 1; }
  # The folder's settings make the modern site, from the store.
  [ "$(head -c 15 server1/www/LOGS/INDEX.HTM)" = "<!DOCTYPE html>" ] && [ -s server1/DB/STORE.DB ] ||
    { echo "wine-test: the new folder's site is not the modern one" >&2; exit 1; }
)
echo "wine-test: the zip's zrp-setup.cmd made a working folder in which zrp.exe built the modern site"
