#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer,
# assertions on) and runs each on its corpus in fuzz/corpus/<target>.
#   scripts/fuzz.sh [seconds per target] [target ...]
# Every corpus input (the regress-* cases among them) runs first, then the
# fuzzer mutates for the given time (30 s by default). Any crash, sanitizer
# report, failed assertion, leak, timeout (an input slower than 10 s) or input
# that needs more than 2 GB makes the script fail (fuzz_program, which runs
# the whole program in both builds, also on any difference between them; fuzz_site and
# fuzz_follow on a site or games database other than one run's; fuzz_site_cache on a
# page that a damaged cache changed); the input is kept in
# build/fuzz/artifacts/ and the command to replay it is printed.
# The corpora are left as they are, unless ZRP_FUZZ_MERGE=1: then the inputs of
# this run that reach new edges are merged into them (by edges only, not hit
# counts, which keeps each corpus to a few hundred small files).
# fuzz_follow rotates the log between its runs (as the rotation tools do, several
# times between two runs); ZRP_FUZZ_ROTATE=0 keeps it from rotating.
# Needs clang++ with libFuzzer (Debian: clang, libclang-rt-<version>-dev);
# installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dispatch config convert database program site site_cache follow)
jobs=${ZRP_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found (Debian packages: clang, libclang-rt-dev or libclang-rt-<version>-dev)" >&2
  exit 2
fi
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
build=build/fuzz
cmake -S fuzz -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# Quiet unless the build fails: then its output says why.
if ! log=$(cmake --build "$build" -j "$jobs" 2>&1); then
  printf '%s\n' "$log" | tail -n 40 >&2
  echo "fuzz: the targets do not build" >&2
  exit 1
fi

# Absolute: a crash is written while the target works in its scratch directory.
artifacts=$PWD/$build/artifacts
mkdir -p "$artifacts"
# The targets' scratch directories go below one folder of this run.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zrp-fuzz.XXXXXX")
[ -d /dev/shm ] && [ -w /dev/shm ] && { rmdir "$scratch"; scratch=$(mktemp -d /dev/shm/zrp-fuzz.XXXXXX); }
trap 'rm -rf "$scratch"' EXIT
export ZRP_FUZZ_SCRATCH=$scratch
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The longest input a target is handed: a database needs room for a block of
# 49 players (34,635 bytes), the conversion for lines of more than 255 bytes.
max_len() {
  case $1 in
    database) echo 40000 ;;
    convert) echo 20000 ;;
    program | site | follow) echo 8192 ;;
    site_cache) echo 65 ;;
    *) echo 4096 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  binary=$build/fuzz_$target
  corpus=fuzz/corpus/$target
  if [ ! -x "$binary" ] || [ ! -d "$corpus" ]; then
    echo "fuzz: unknown target '$target' (no $binary or no $corpus)" >&2
    exit 2
  fi
  dict=()
  # The targets that read logs take the dispatch's words.
  words=$target
  case $target in program | site | follow) words=dispatch ;; esac
  [ -f "fuzz/dict/$words.dict" ] && dict=(-dict="fuzz/dict/$words.dict")
  # New inputs go to a throw-away directory: the committed corpus is read only.
  rm -f "$artifacts/$target-"*
  fresh=$scratch/new-$target
  mkdir -p "$fresh"
  log=$scratch/$target.log
  status=0
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$target")" \
    "${dict[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$fresh" "$corpus" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "fuzz_$target: FAILED (exit $status)"
    # The report: the sanitizer's or libFuzzer's, without the progress lines.
    grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse|INITED)|^\s+NEW_FUNC' "$log" | tail -n 80
    for input in "$artifacts/$target-"*; do
      [ -e "$input" ] || continue
      echo "  input kept: $input (replay: $binary $input)"
    done
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -E '^#[0-9]+\s+DONE' "$log" | sed -E 's/.*cov: ([0-9]+).*/\1/' | tail -n 1)
    echo "fuzz_$target: ok, ${runs:-?} runs in ${seconds}s, coverage ${cov:-?} edges"
  fi
  if [ "${ZRP_FUZZ_MERGE:-0}" = 1 ]; then
    "$binary" -merge=1 -use_counters=0 -max_len="$(max_len "$target")" "$corpus" "$fresh" >/dev/null 2>&1 || true
  fi
  rm -rf "$fresh"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
