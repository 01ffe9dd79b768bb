#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on its corpus.
#   scripts/fuzz.sh [seconds per target] [target ...]
# New inputs that raise coverage are kept in fuzz/corpus/<target>; a crash
# stops the script with the input saved as fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dispatch config convert database)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S fuzz -B build/fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null
for target in "${targets[@]}"; do
  corpus=fuzz/corpus/$target
  mkdir -p "$corpus"
  work=$(mktemp -d)
  echo "fuzz_$target: ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=fuzz/crash-$target- -print_final_stats=0 "$work" "$corpus" 2>&1 | tail -n 3
  # Keep the inputs of this run that are new, as a minimal corpus.
  build/fuzz/fuzz_$target -merge=1 "$corpus" "$work" >/dev/null 2>&1 || true
  rm -rf "$work"
done
