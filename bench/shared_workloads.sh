#!/usr/bin/env bash
# The shared loopback workloads (../shared/bench, see its README) against one or more builds
# of quorvex-cli, alternately in one sitting, so that builds can be compared while the
# machine's load moves:
#   - rr: nginx-workloads.sh rr (tcpbench, SOCKS 5, GET /1k HTTP/1.0 to nginx with keep-alive
#     off, read to nginx's close; direct row as yardstick; engine CPU per connection);
#   - udp: udpbench round trips of 64 and 1200 bytes through UDP ASSOCIATE and ss-server -u,
#     the direct run just before each, and the engine's CPU per round trip; then, where the
#     folder holds it, the project's udp_round_trips (direct, ASSOCIATE and the UDP gateway).
# usage: bench/shared_workloads.sh [--rounds=N] [--udp-count=N] [--only=rr|udp] OUT_DIR...
#   OUT_DIR: a folder holding quorvex-cli and liblinks.so, and optionally udp_round_trips
#   (build/out, or a copy of an earlier build's). METHODS (default "chacha20-ietf aes-256-cfb") and REPS, RR_N go to
#   nginx-workloads.sh. Needs nginx-light, shadowsocks-libev, gcc; run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${SHARED_BENCH:-$(cd .. && pwd)/shared/bench}
rounds=3 udpCount=4000 only=
dirs=()
for arg in "$@"; do
  case "$arg" in
    --rounds=*) rounds=${arg#*=} ;;
    --udp-count=*) udpCount=${arg#*=} ;;
    --only=*) only=${arg#*=} ;;
    *) dirs+=("$(cd "$arg" && pwd)") ;;
  esac
done
[ ${#dirs[@]} -gt 0 ] || { echo "usage: $0 [--rounds=N] [--udp-count=N] [--only=rr|udp] OUT_DIR..." >&2; exit 2; }
export METHODS=${METHODS:-"chacha20-ietf aes-256-cfb"}
command -v nginx >/dev/null || { echo "needs nginx (apt-get install nginx-light)" >&2; exit 2; }

work=$(mktemp -d /tmp/quorvex-shared-bench.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
printf %s anchor-pw >"$work/pw"
gcc -O2 -o "$work/udpbench" "$shared/udpbench.c"

# CPU seconds (user + system) a process has used.
cpu_of() { sed 's/.*) //' "/proc/$1/stat" | awk -v t="$(getconf CLK_TCK)" '{print ($12 + $13) / t}'; }
wait_port() { for _ in $(seq 50); do ss -Hltn "sport = :$1" | grep -q . && return 0; sleep 0.1; done; return 1; }
kv() { tr ' ' '\n' | sed -n "s/^$1=//p"; }

udp_run() {  # dir method
  local dir=$1 method=$2 ssPort=18488 socksPort=11180
  timeout 600 ss-server -s 127.0.0.1 -p $ssPort -k anchor-pw -m "$method" -u >/dev/null 2>&1 &
  local ss=$!
  timeout 600 "$dir/quorvex-cli" tunnel --server 127.0.0.1:$ssPort --method "$method" --password-file "$work/pw" \
    --port $socksPort >/dev/null 2>&1 &
  local tunnel=$!
  pids+=("$ss" "$tunnel")
  wait_port $ssPort && wait_port $socksPort || { echo "udp: ss-server or the tunnel did not start" >&2; return 1; }
  local engine; engine=$(pgrep -P "$tunnel" | head -1); engine=${engine:-$tunnel}
  for size in 64 1200; do
    local direct via before after
    direct=$(UB_DEADLINE=120 "$work/udpbench" rt - 127.0.0.1 "$echoPort" $size "$udpCount")
    before=$(cpu_of "$engine")
    via=$(UB_DEADLINE=120 "$work/udpbench" rt 127.0.0.1:$socksPort 127.0.0.1 "$echoPort" $size "$udpCount") || true
    after=$(cpu_of "$engine")
    local d v; d=$(echo "$direct" | kv rtps); v=$(echo "$via" | kv rtps)
    printf 'udp\t%-10s\t%-14s\t%5s\t%7s\t%7s\t%.2f\t%6s\t%6s\t%5.1f\tok=%s/%s\n' "$(basename "$(dirname "$dir")")" \
      "$method" $size "$d" "$v" "$(awk "BEGIN{print $v / $d}")" "$(echo "$direct" | kv p99_us)" \
      "$(echo "$via" | kv p99_us)" "$(awk "BEGIN{print ($after - $before) * 1e6 / $udpCount}")" \
      "$(echo "$via" | kv ok)" "$(echo "$via" | kv n)"
  done
  kill "$tunnel" "$ss" 2>/dev/null || true
  wait "$tunnel" "$ss" 2>/dev/null || true
}

echo "# $(date -u +%FT%TZ) loadavg at start: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$only" != rr ]; then
  UB_DEADLINE=1800 "$work/udpbench" echo 0 >"$work/echo.out" &
  pids+=($!)
  for _ in $(seq 50); do grep -q "echo port" "$work/echo.out" && break; sleep 0.1; done
  echoPort=$(sed -n 's/echo port //p' "$work/echo.out")
fi
for round in $(seq "$rounds"); do
  for dir in "${dirs[@]}"; do
    echo "## round $round: $dir"
    if [ "$only" != udp ]; then
      LOCAL_CMD="$dir/quorvex-cli tunnel --server 127.0.0.1:\$SS_PORT --method \$METHOD --password-file $work/pw --port \$SOCKS_PORT" \
        OUT="$work/rr.tsv" "$shared/nginx-workloads.sh" rr
    fi
    if [ "$only" != rr ]; then
      printf 'udp\tbuild\t\tmethod\t\tbytes\tdirect\tvia\tratio\tp99dir\tp99via\tcpu_us\n'
      for method in $METHODS; do udp_run "$dir" "$method" || echo "udp $method: failed"; done
      # The project's own UDP benchmark (engine in process): UDP ASSOCIATE beside the gateway.
      if [ -x "$dir/udp_round_trips" ]; then
        for method in $METHODS; do
          for size in 64 1200; do
            "$dir/udp_round_trips" --count="$udpCount" --size=$size --method="$method" | sed "s|^|gw\t$size\t$method\t|"
          done
        done
      fi
    fi
  done
done
echo "# loadavg at end: $(cut -d' ' -f1-3 /proc/loadavg)"
