#!/usr/bin/env bash
# Checks that every C++ file is formatted by .clang-format and that
# clang-tidy finds nothing that .clang-tidy asks about. Fails on either.
# ZRP_JOBS=N sets clang-tidy's parallel jobs (one per core by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZRP_JOBS:-$(nproc)}

mapfile -t files < <(git ls-files '*.cc' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "lint: not formatted; run: clang-format -i \$(git ls-files '*.cc' '*.h')" >&2
  exit 1
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S . -B build/tidy "${generator[@]}" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DZRP_TESTS=OFF -DZRP_BENCH=OFF >/dev/null
if ! run-clang-tidy -quiet -p build/tidy -j "$jobs" "$PWD/src/" >build/tidy/report.txt 2>&1; then
  grep -E 'error:|warning:' build/tidy/report.txt >&2 || cat build/tidy/report.txt >&2
  echo "lint: clang-tidy found the above" >&2
  exit 1
fi
echo "lint: formatted, and clang-tidy found nothing"
