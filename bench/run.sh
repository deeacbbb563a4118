#!/usr/bin/env bash
# Runs the benchmarks (see bench/README.md): the engine's ciphers on their own, then the
# tunnel benchmark through quorvex-cli tunnel and a loopback ss-server.
#   bench/run.sh [--download-mib=N] [--requests=N] [--idle=N] [--rounds=N] [METHOD...]
# Installs what it needs and builds first. BENCH_BUILD_DIR picks the build folder (build).
# The connect benchmark (connect to first byte, the HTTP proxy's cost) is its own command:
# bench/connect_bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BENCH_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tunnel_bench cipher_throughput udp_round_trips quorvex-cli links ssr-test-server >/dev/null

methods=()
for arg in "$@"; do
  case "$arg" in --*) ;; *) methods+=("$arg") ;; esac
done

echo "== the engine's ciphers alone (64 KiB calls)"
"$build/out/cipher_throughput" --mib=256 "${methods[@]}"
echo
echo "== the tunnel"
"$build/out/tunnel_bench" "$@"
echo
echo "== UDP round trips"
"$build/out/udp_round_trips"
