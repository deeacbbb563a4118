#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer builds
# (AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer) of the engine and
# its tests, and a bounded run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

jobs=$(nproc)

# A compile cache makes the rebuild of an unchanged tree (a fresh clone of the same code, or
# the sanitizer builds' shared files) quick; paths are taken relative to the checkout so that
# clones in other folders share it.
export CCACHE_DIR="${QUORVEX_CCACHE_DIR:-$HOME/.cache/quorvex-ccache}" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== build (RelWithDebInfo)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

echo "== sanitizer build (ASan + UBSan), engine and its tests"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEX_SANITIZE=ON -DQUORVEX_ENGINE_ONLY=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900 -L engine

echo "== ThreadSanitizer build, engine and its tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_TSAN=ON -DQUORVEX_ENGINE_ONLY=ON "${launcher[@]}" >/dev/null
cmake --build build-tsan -j"$jobs" --target engine_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 900 -L engine

echo "== fuzz targets (bounded)"
"$root/fuzz/run.sh" "${FUZZ_SECONDS:-30}"
