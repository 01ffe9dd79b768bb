#!/usr/bin/env bash
# The Windows program: cross-builds zrp.exe with MinGW-w64, runs the tests of
# the Windows platform layer under Wine, then the DOS build's end-to-end and
# golden tests with zrp.exe under Wine in place of zrp-dos, and makes the
# Windows zip (build/windows/zrp-<version>-windows.zip).
#
# Needs g++-mingw-w64-x86-64-posix, wine64 (or wine) and mandoc (or groff);
# .ci/run installs them. ZRP_JOBS=N sets the parallel jobs.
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

cmake -S . -B build/windows -G Ninja -DZRP_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build/windows -j "$jobs" --target zrp zrp_windows_tests

# The first start of Wine makes its folder, which takes a while: once here,
# and the same Wine server serves every test after it.
"$wine" wineboot --init >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

ctest --test-dir build/windows --output-on-failure

# The DOS build's end-to-end tests, whose program is zrp.exe under Wine.
mkdir -p build/wine
wrapper=$root/wine/zrp-wine
cat >"$wrapper" <<WRAPPER
#!/bin/sh
# zrp.exe under Wine, for the DOS build's end-to-end tests.
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all
exec '$wine' '$root/windows/zrp.exe' "\$@"
WRAPPER
chmod +x "$wrapper"
cmake -S . -B build/wine -G Ninja -DZRP_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZRP_BENCH=OFF -DZRP_DOS_TEST_PROGRAM="$wrapper"
cmake --build build/wine -j "$jobs" --target zrp-dos_tests
# Only the tests that run the program; the rest of the DOS build's tests run
# in-process and do not touch zrp.exe.
ctest --test-dir build/wine --output-on-failure -j "$jobs" \
  -R '^zrp-dos:(Cases/Golden|Cases/BadFiles|Modes/HostileText|RunControl|SetupTest|Logs/RealLog)\.'

cmake --build build/windows --target package-windows
