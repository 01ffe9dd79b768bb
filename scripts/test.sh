#!/usr/bin/env bash
# Builds both programs and runs every test of both builds, then does the same
# under AddressSanitizer and UndefinedBehaviorSanitizer (skip that part with
# ZRP_SANITIZE=0; ZRP_JOBS=N sets the parallel jobs, by default one per core).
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
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${ZRP_SANITIZE:-1}" != 0 ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZRP_SANITIZE=ON
fi
