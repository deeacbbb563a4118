#!/usr/bin/env bash
# Where the engine's time goes: a download and short requests through the tunnel under
# `perf record`, then the engine process's hottest functions and call paths.
#   bench/profile.sh [METHOD] [tunnel_bench options]     (default method aes-256-cfb)
# Needs perf (Debian's linux-perf) and a kernel that lets root sample. Builds first, as
# bench/run.sh does; BENCH_BUILD_DIR picks the build folder (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build}
if ! command -v perf >/dev/null 2>&1; then
  echo "profile.sh: perf is not installed (apt-get install linux-perf)" >&2
  exit 2
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tunnel_bench quorvex-cli links >/dev/null

method=${1:-aes-256-cfb}
shift || true
data=$(mktemp /tmp/quorvex-profile-XXXXXX.data)
trap 'rm -f "$data"' EXIT
# Children are followed: the engine runs in quorvex-cli, started by tunnel_bench.
perf record -q -o "$data" -F 499 --call-graph dwarf,8192 -- \
  "$build/out/tunnel_bench" --download-mib=512 --requests=2000 --idle=1 "$@" "$method"
echo
echo "== the engine's hottest functions (share of all samples)"
perf report -i "$data" --comm quorvex-cli --no-children --sort dso,sym --stdio -g none 2>/dev/null |
  grep -v '^#' | grep -v '^$' | head -30
echo
echo "== its hottest call paths"
perf report -i "$data" --comm quorvex-cli --children --sort sym --stdio -g caller,0.5,callee,function,percent 2>/dev/null |
  grep -v '^#' | grep -v '^$' | head -80
