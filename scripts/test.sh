#!/usr/bin/env bash
# Builds both programs and runs every test of both builds, then does the same
# under AddressSanitizer and UndefinedBehaviorSanitizer (skip that part with
# ZRP_SANITIZE=0; ZRP_JOBS=N sets the parallel jobs, by default one per core).
# After each suite one line names the tests it skipped and why; with
# ZRP_REQUIRE_REAL_LOGS=1 (as in CI) a test skipped for want of the real
# server logs fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZRP_JOBS:-$(nproc)}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "${generator[@]}" -DZRP_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$PWD/$dir/ctest.xml"
  local strict=()
  [ "${ZRP_REQUIRE_REAL_LOGS:-0}" = 1 ] && strict=(--no-real-log-skips)
  python3 scripts/test_skips.py "$dir/ctest.xml" "$dir" "${strict[@]}"
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${ZRP_SANITIZE:-1}" != 0 ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZRP_SANITIZE=ON
fi
