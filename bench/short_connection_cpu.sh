#!/usr/bin/env bash
# The engine's CPU and context switches per short connection, counted by `perf stat` on the
# engine's process for exactly one run of the shared workload's client (tcpbench rr: SOCKS 5,
# GET /1k HTTP/1.0 to nginx with keep-alive off, read to nginx's close, behind Debian's
# ss-server), builds taken in turn against the same running peers, with a direct run beside
# each. Finer than the clock ticks of /proc (10 ms over a run) that shared_workloads.sh uses,
# so builds can be told apart on a busy machine.
# usage: bench/short_connection_cpu.sh [--rounds=N] [--count=N] OUT_DIR...
#   OUT_DIR: a folder holding quorvex-cli and liblinks.so (build/out, or a copy of an earlier
#   build's). METHODS (default "chacha20-ietf aes-256-cfb"); HTTP_PORT, SS_PORT and
#   SOCKS_PORT (the first of one port per build) must be free. Needs nginx-light,
#   shadowsocks-libev, gcc and perf (linux-perf); run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${SHARED_BENCH:-$(cd .. && pwd)/shared/bench}
rounds=5 count=3000
dirs=()
for arg in "$@"; do
  case "$arg" in
    --rounds=*) rounds=${arg#*=} ;;
    --count=*) count=${arg#*=} ;;
    *) dirs+=("$(cd "$arg" && pwd)") ;;
  esac
done
[ ${#dirs[@]} -gt 0 ] || { echo "usage: $0 [--rounds=N] [--count=N] OUT_DIR..." >&2; exit 2; }
for tool in nginx ss-server perf gcc; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install nginx-light shadowsocks-libev linux-perf gcc)" >&2; exit 2; }
done
methods=${METHODS:-"chacha20-ietf aes-256-cfb"}
httpPort=${HTTP_PORT:-18380} ssPort=${SS_PORT:-18788} socksPort=${SOCKS_PORT:-11480}
for port in "$httpPort" "$ssPort" $(seq "$socksPort" $((socksPort + ${#dirs[@]} - 1))); do
  if ss -Hltn "sport = :$port" | grep -q .; then echo "port $port is in use; set the *_PORT variables" >&2; exit 1; fi
done

work=$(mktemp -d /tmp/quorvex-short-cpu.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
printf %s anchor-pw >"$work/pw"
gcc -O2 -pthread -o "$work/tcpbench" "$shared/tcpbench.c"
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

echo "# $(date -u +%FT%TZ) loadavg at start: $(cut -d' ' -f1-3 /proc/loadavg); $count requests a run"
printf 'method\t\tround\tbuild\t\tcpu_us\tcswitch\trps\tp99_ms\tdirect_rps\n'
for method in $methods; do
  timeout 1800 ss-server -s 127.0.0.1 -p "$ssPort" -k anchor-pw -m "$method" >/dev/null 2>&1 &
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
  for round in $(seq "$rounds"); do
    for i in "${!dirs[@]}"; do
      via=$(perf stat -x, -e task-clock,context-switches -o "$work/stat" -p "${engines[$i]}" -- \
        env TB_DEADLINE=300 "$work/tcpbench" rr 127.0.0.1:$((socksPort + i)) 127.0.0.1 "$httpPort" /1k "$count") || true
      direct=$(TB_DEADLINE=300 "$work/tcpbench" rr - 127.0.0.1 "$httpPort" /1k "$count") || true
      taskMs=$(awk -F, '/task-clock/ {print $1}' "$work/stat")
      switches=$(awk -F, '/context-switches/ {print $1}' "$work/stat")
      printf '%-14s\t%s\t%-14s\t%.1f\t%.2f\t%s\t%s\t%s\tok=%s/%s\n' "$method" "$round" \
        "$(basename "$(dirname "${dirs[$i]}")")/$(basename "${dirs[$i]}")" \
        "$(awk "BEGIN{print $taskMs * 1000 / $count}")" "$(awk "BEGIN{print $switches / $count}")" \
        "$(echo "$via" | kv rps)" "$(echo "$via" | kv p99_ms)" "$(echo "$direct" | kv rps)" \
        "$(echo "$via" | kv ok)" "$count"
    done
  done
  kill "${tunnels[@]}" "$server" 2>/dev/null || true
  wait "${tunnels[@]}" "$server" 2>/dev/null || true
done
echo "# loadavg at end: $(cut -d' ' -f1-3 /proc/loadavg)"
