#!/usr/bin/env bash
# Builds both programs and runs every test of both builds, then runs the Linux
# build's tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (skip that part with ZRP_SANITIZE=0; ZRP_JOBS=N sets the parallel jobs, by
# default one per core). The sanitizer pass leaves the DOS build's binaries
# out: both rule sets are compiled into every build, and the in-process tests
# of the Linux build's binary run each of them under the sanitizers already.
# After each suite one line names the tests it skipped and why; with
# ZRP_REQUIRE_REAL_LOGS=1 (as in CI) a test skipped for want of the real
# server logs fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZRP_JOBS:-$(nproc)}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

# run_suite DIR TARGETS TEST-REGEX CMAKE-ARGS...: builds TARGETS ("all" for
# everything) in DIR and runs the tests whose names match TEST-REGEX.
run_suite() {
  local dir=$1 targets=$2 tests=$3
  shift 3
  cmake -S . -B "$dir" "${generator[@]}" -DZRP_WERROR=ON "$@"
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$jobs" --target $targets
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -R "$tests" \
    --output-junit "$PWD/$dir/ctest.xml"
  local strict=()
  [ "${ZRP_REQUIRE_REAL_LOGS:-0}" = 1 ] && strict=(--no-real-log-skips)
  python3 scripts/test_skips.py "$dir/ctest.xml" "$dir" "${strict[@]}"
}

run_suite build/test all . -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${ZRP_SANITIZE:-1}" != 0 ]; then
  # The random trials of the rotation test: a tenth of them under the
  # sanitizers (the plain builds run every trial).
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ZRP_RANDOM_TRIALS=100 \
    run_suite build/sanitize "zrp zrp_tests" '^zrp:' -DCMAKE_BUILD_TYPE=Debug -DZRP_SANITIZE=ON \
    -DZRP_BENCH=OFF
fi
