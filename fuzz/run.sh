#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#
# Every target runs, even after another one failed; each stops at its first sanitizer
# report. Logs, crash inputs and the growing corpora stay under build-fuzz/. The run
# fails at the end when any target failed, naming it and its log.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target fuzz_targets || exit 1

# A report halts the target (the build also makes UBSan reports fatal).
# Allocation stacks are kept two frames deep: ASan's frame-pointer unwinder walks on into
# garbage inside the system's uninstrumented libraries (jsoncpp allocates for every value the
# client targets parse), and ASan keeps every distinct stack for the life of the process.
# With the full depth the client targets grew by about 0.7 KB a run and slowed as the store
# grew: in 30 minutes they reached 2.8 GB, and their average fell from about 8,000 runs a second
# to 2,300.
# For a report's full allocation and leak stacks, run its input again with
# ASAN_OPTIONS=fast_unwind_on_malloc=0 (exact, ten times slower).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:malloc_context_size=2}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

shopt -s nullglob
if [ $# -gt 0 ]; then
  targets=()
  for name in "$@"; do targets+=("$build/out/$name"); done
else
  targets=("$build"/out/fuzz_*)
fi
failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  seeds="fuzz/seeds/${name#fuzz_}"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "-- $name for ${seconds}s (log: $log)"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "${args[@]}" >"$log" 2>&1
  status=$?
  # The figures of the run: executions, coverage, corpus.
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)" "$log" | awk '!seen[$0]++' || true
  if [ $status -ne 0 ] || grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)' "$log"; then
    echo "   FAILED (exit $status): first report:"
    grep -m1 -A12 -E 'runtime error:|ERROR: ' "$log" | sed 's/^/   /'
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]} (logs and inputs under $build/logs and $build/artifacts)"
  exit 1
fi
echo "all ${#targets[@]} fuzz targets ran without a report"
