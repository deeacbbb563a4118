#!/usr/bin/env bash
# The engine's CPU and context switches per short connection and per UDP round trip, counted by
# `perf stat` on the engine's process for exactly one run of the shared workload's clients
# (tcpbench rr: SOCKS 5, GET /1k HTTP/1.0 to nginx with keep-alive off, read to nginx's close;
# with --udp, udpbench round trips of 64 and 1200 bytes through UDP ASSOCIATE to an echo
# server), behind Debian's ss-server, builds taken in turn against the same running peers, with a
# direct run beside each. Finer than the clock ticks of /proc (10 ms over a run) that
# shared_workloads.sh uses, so builds can be told apart on a busy machine.
# --floor adds, in the same rounds, the chain of bench/hop_floor.c's two stand-ins (a local hop
# making the engine's system calls and nothing else, and a server hop in place of ss-server):
# what those calls alone cost on this machine, and the rate of a chain whose hops do no work of
# their own; and each build once more with method none in front of the floor's server hop
# (rows BUILD:none), to compare with the floor's local hop against the same next hop.
# Each row also gives the share of the machine's CPU time that its hypervisor took (steal)
# during the run: figures from runs with a high share are not comparable with others.
# usage: bench/short_connection_cpu.sh [--rounds=N] [--count=N] [--udp=N] [--floor] OUT_DIR...
#   OUT_DIR: a folder holding quorvex-cli and liblinks.so (build/out, or a copy of an earlier
#   build's). METHODS (default "chacha20-ietf aes-256-cfb"); HTTP_PORT, SS_PORT, FLOOR_PORT and
#   SOCKS_PORT (the first of one port per build; with --floor, one more and again one per
#   build) must be free. Needs nginx-light, shadowsocks-libev, gcc and perf (linux-perf); run
#   as root.
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${SHARED_BENCH:-$(cd .. && pwd)/shared/bench}
rounds=5 count=3000 udpCount=0 floor=0
dirs=()
for arg in "$@"; do
  case "$arg" in
    --rounds=*) rounds=${arg#*=} ;;
    --count=*) count=${arg#*=} ;;
    --udp=*) udpCount=${arg#*=} ;;
    --floor) floor=1 ;;
    *) dirs+=("$(cd "$arg" && pwd)") ;;
  esac
done
[ ${#dirs[@]} -gt 0 ] || { echo "usage: $0 [--rounds=N] [--count=N] [--udp=N] [--floor] OUT_DIR..." >&2; exit 2; }
for tool in nginx ss-server perf gcc; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install nginx-light shadowsocks-libev linux-perf gcc)" >&2; exit 2; }
done
methods=${METHODS:-"chacha20-ietf aes-256-cfb"}
httpPort=${HTTP_PORT:-18380} ssPort=${SS_PORT:-18788} socksPort=${SOCKS_PORT:-11480} floorPort=${FLOOR_PORT:-18790}
for port in "$httpPort" "$ssPort" "$floorPort" $(seq "$socksPort" $((socksPort + 2 * ${#dirs[@]}))); do
  if ss -Hltn "sport = :$port" | grep -q .; then echo "port $port is in use; set the *_PORT variables" >&2; exit 1; fi
done

work=$(mktemp -d /tmp/quorvex-short-cpu.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
printf %s anchor-pw >"$work/pw"
gcc -O2 -pthread -o "$work/tcpbench" "$shared/tcpbench.c"
gcc -O2 -o "$work/udpbench" "$shared/udpbench.c"
gcc -O2 -o "$work/hop_floor" bench/hop_floor.c
mkdir -p "$work/www"
head -c 1024 /dev/urandom >"$work/www/1k"
chmod -R a+rX "$work/www"
cat >"$work/nginx.conf" <<EOF
worker_processes 1; daemon off; pid $work/nginx.pid; error_log $work/nginx.err;
events { worker_connections 1024; }
http { access_log off; sendfile on; tcp_nopush on; keepalive_timeout 0;
       server { listen 127.0.0.1:$httpPort backlog=4096; root $work/www; } }
EOF
wait_port() { for _ in $(seq 50); do ss -Hltn "sport = :$1" | grep -q . && return 0; sleep 0.1; done; return 1; }
kv() { tr ' ' '\n' | sed -n "s/^$1=//p"; }
timeout 1800 nginx -c "$work/nginx.conf" -p "$work" &
pids+=($!)
wait_port "$httpPort" || { echo "nginx did not start" >&2; exit 1; }
if [ "$udpCount" -gt 0 ]; then
  UB_DEADLINE=1800 "$work/udpbench" echo 0 >"$work/echo.out" &
  pids+=($!)
  for _ in $(seq 50); do grep -q "echo port" "$work/echo.out" && break; sleep 0.1; done
  echoPort=$(sed -n 's/echo port //p' "$work/echo.out")
fi
labels=()
for dir in "${dirs[@]}"; do labels+=("$(basename "$(dirname "$dir")")/$(basename "$dir")"); done
if [ "$floor" = 1 ]; then
  HF_DEADLINE=1800 "$work/hop_floor" remote "$floorPort" &
  pids+=($!)
  HF_DEADLINE=1800 "$work/hop_floor" local $((socksPort + ${#dirs[@]})) "$floorPort" &
  floorLocal=$!
  pids+=("$floorLocal")
  wait_port "$floorPort" && wait_port $((socksPort + ${#dirs[@]})) || { echo "hop_floor did not start" >&2; exit 1; }
  labels+=(floor)
  # Each build also against the floor's server hop, with the method that hop speaks (none):
  # the engine and the floor's local side side by side with the same next hop, so that what
  # ss-server's own work costs the engine's system calls is left out of the comparison.
  plainEngines=()
  for i in "${!dirs[@]}"; do
    port=$((socksPort + ${#dirs[@]} + 1 + i))
    timeout 1800 "${dirs[$i]}/quorvex-cli" tunnel --server "127.0.0.1:$floorPort" --method none \
      --password-file "$work/pw" --port "$port" >/dev/null 2>&1 &
    tunnel=$!
    pids+=("$tunnel")
    wait_port "$port" || { echo "the tunnel of ${dirs[$i]} to the floor did not start" >&2; exit 1; }
    engine=$(pgrep -P "$tunnel" | head -1)
    plainEngines+=("${engine:-$tunnel}")
    labels+=("${labels[$i]}:none")
  done
fi

# The share of all CPU time that the hypervisor took while a command ran.
steal_during() {
  local before after
  before=$(head -1 /proc/stat)
  "$@"
  after=$(head -1 /proc/stat)
  awk -v b="$before" -v a="$after" 'BEGIN { split(b, x); split(a, y); for (i = 2; i <= 9; i++) t += y[i] - x[i];
    printf "%.0f%%\n", (t > 0 ? 100 * (y[9] - x[9]) / t : 0) }' >"$work/steal"
}
# One client run through the local side of entry $1, counted on its process: the row.
measure() {  # index load(rr|udp64|udp1200) method round
  local i=$1 load=$2 via direct units key taskMs switches shown=$3 client
  [[ ${labels[$i]} == *:none ]] && shown=none
  if [ "$load" = rr ]; then
    client=(env TB_DEADLINE=300 "$work/tcpbench" rr PROXY 127.0.0.1 "$httpPort" /1k "$count")
    units=$count key=rps
  else
    client=(env UB_DEADLINE=300 "$work/udpbench" rt PROXY 127.0.0.1 "$echoPort" "${load#udp}" "$udpCount")
    units=$udpCount key=rtps
  fi
  steal_during perf stat -x, -e task-clock,context-switches -o "$work/stat" -p "${engines[$i]}" -- \
    "${client[@]/#PROXY/127.0.0.1:$((socksPort + i))}" >"$work/via" || true
  direct=$("${client[@]/#PROXY/-}") || true
  via=$(cat "$work/via")
  taskMs=$(awk -F, '/task-clock/ {print $1}' "$work/stat")
  switches=$(awk -F, '/context-switches/ {print $1}' "$work/stat")
  printf '%-14s\t%-8s\t%s\t%-14s\t%.1f\t%.2f\t%s\t%.2f\t%s\t%s\t%s\tok=%s/%s\n' "$shown" "$load" "$4" "${labels[$i]}" \
    "$(awk "BEGIN{print $taskMs * 1000 / $units}")" "$(awk "BEGIN{print $switches / $units}")" \
    "$(echo "$via" | kv $key)" "$(awk -v v="$(echo "$via" | kv $key)" -v d="$(echo "$direct" | kv $key)" 'BEGIN{print (d > 0 ? v / d : 0)}')" \
    "$(echo "$via" | kv p99_ms)$(echo "$via" | kv p99_us)" "$(echo "$direct" | kv $key)" "$(cat "$work/steal")" \
    "$(echo "$via" | kv ok)" "$units"
}
echo "# $(date -u +%FT%TZ) loadavg at start: $(cut -d' ' -f1-3 /proc/loadavg); $count requests a run"
echo "# cpu_us: the local side's CPU per request or round trip; x_direct: its rate over the direct run's;"
echo "# p99: of the run through it, in ms for rr and in µs for the UDP round trips"
printf 'method\t\tload\t\tround\tbuild\t\tcpu_us\tcswitch\trate\tx_direct\tp99\tdirect\tsteal\n'
loads=rr
[ "$udpCount" -gt 0 ] && loads="rr udp64 udp1200"
for method in $methods; do
  timeout 1800 ss-server -s 127.0.0.1 -p "$ssPort" -k anchor-pw -m "$method" -u >/dev/null 2>&1 &
  server=$!
  pids+=("$server")
  tunnels=() engines=()
  for i in "${!dirs[@]}"; do
    timeout 1800 "${dirs[$i]}/quorvex-cli" tunnel --server "127.0.0.1:$ssPort" --method "$method" \
      --password-file "$work/pw" --port $((socksPort + i)) >/dev/null 2>&1 &
    tunnels+=($!)
    pids+=($!)
  done
  wait_port "$ssPort" || { echo "ss-server did not start" >&2; exit 1; }
  for i in "${!dirs[@]}"; do
    wait_port $((socksPort + i)) || { echo "the tunnel of ${dirs[$i]} did not start" >&2; exit 1; }
    # The engine runs in the child that the timeout wrapper started.
    engine=$(pgrep -P "${tunnels[$i]}" | head -1)
    engines+=("${engine:-${tunnels[$i]}}")
  done
  [ "$floor" = 1 ] && engines+=("$floorLocal" "${plainEngines[@]}")
  for round in $(seq "$rounds"); do
    for load in $loads; do
      for i in "${!labels[@]}"; do measure "$i" "$load" "$method" "$round"; done
    done
  done
  kill "${tunnels[@]}" "$server" 2>/dev/null || true
  wait "${tunnels[@]}" "$server" 2>/dev/null || true
done
echo "# loadavg at end: $(cut -d' ' -f1-3 /proc/loadavg)"
