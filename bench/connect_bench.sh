#!/usr/bin/env bash
# Connect benchmark (see bench/README.md): the time from `quorvex-cli connect` to the first
# byte through the HTTP proxy, for the Shadowsocks server 101 and the VMess server 221, and
# a large download directly, through the engine's SOCKS port and through the HTTP proxy.
#   bench/connect_bench.sh [--rounds=N] [--mib=N] [--method=METHOD]
# Everything runs on loopback against the demo subscription service, ss-server (one method,
# aes-256-cfb unless --method names another), a v2ray VMess server and a web server of the
# benchmark's own; the client is installed into a throw-away folder and its desktop proxy
# settings go to a private GSettings keyfile, never to your desktop's. Everything it
# starts, it stops. BENCH_BUILD_DIR picks the build folder (build).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
mib=512
method=aes-256-cfb
for arg in "$@"; do
  case "$arg" in
    --rounds=*) rounds=${arg#*=} ;;
    --mib=*) mib=${arg#*=} ;;
    --method=*) method=${arg#*=} ;;
    *) echo "usage: bench/connect_bench.sh [--rounds=N] [--mib=N] [--method=METHOD]" >&2; exit 2 ;;
  esac
done
for number in "$rounds" "$mib"; do
  [[ "$number" =~ ^[1-9][0-9]{0,4}$ ]] || { echo "--rounds and --mib want a positive number" >&2; exit 2; }
done
[[ "$method" =~ ^[a-z0-9-]+$ ]] || { echo "--method: not a method name: $method" >&2; exit 2; }

scripts/install-deps.sh
build=${BENCH_BUILD_DIR:-build}
echo "== building"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The install below takes every installed target, so the whole tree is built.
cmake --build "$build" -j"$(nproc)" >/dev/null
helper=$(realpath "$build/out/connect_bench")

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done
  echo "nothing listens on 127.0.0.1:$1" >&2
  return 1
}
wait_file() {
  for _ in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.05; done
  echo "$1 was not written" >&2
  return 1
}

source scripts/lib/throwaway-ca.sh
source scripts/lib/vmess-server.sh
make_throwaway_ca "$work"

echo "== the world on loopback"
"$helper" serve --port-file="$work/web-port" &
pids+=($!)
# The VMess connect's tunnel test fetches this small file over HTTPS through the proxy.
mkdir -p "$work/site"
printf 'User-agent: *\nDisallow:\n' > "$work/site/robots.txt"
tls_port=$(free_port)
(cd "$work/site" && exec openssl s_server -quiet -accept "127.0.0.1:$tls_port" -cert ../server.pem \
  -key ../server.key -WWW) >"$work/tls-site.log" 2>&1 </dev/null &
pids+=($!)

ss_port=$(free_port)
ss_password=$(head -c 16 /dev/urandom | base64 | tr -d '=+/')
printf '{"server":"127.0.0.1","server_port":%s,"password":"%s","method":"%s","timeout":60}' \
  "$ss_port" "$ss_password" "$method" > "$work/ss.json"
ss-server -c "$work/ss.json" >"$work/ss-server.log" 2>&1 &
ss_pid=$!
pids+=("$ss_pid")

start_vmess_server "$work"
pids+=("$vmess_pid")

"$build/out/quorvex-demo-service" --cert "$work/server.pem" --key "$work/server.key" --port-file "$work/port" \
  --ss-server "127.0.0.1:$ss_port:$method:$ss_password" --vmess-server "127.0.0.1:$vmess_port:$vmess_id" \
  >"$work/service.log" 2>&1 &
pids+=($!)
wait_file "$work/port"
wait_file "$work/web-port"
service_port=$(cat "$work/port")
web_port=$(cat "$work/web-port")
wait_port "$service_port" && wait_port "$web_port" && wait_port "$tls_port" && wait_port "$ss_port" && wait_port "$vmess_port"
echo "subscription service https://127.0.0.1:$service_port, ss-server 127.0.0.1:$ss_port ($method),"
echo "v2ray VMess server 127.0.0.1:$vmess_port, bench web server http://127.0.0.1:$web_port"

cmake --install "$build" --prefix "$work/app" >/dev/null
export QUORVEX_CA_BUNDLE="$work/ca.pem"
export QUORVEX_BOOTSTRAP_URL="https://127.0.0.1:$service_port/update/main.dat"
# A free port rather than 1881: another client or test on this machine may hold that one.
QUORVEX_HTTP_PROXY_PORT=$(free_port)
export QUORVEX_HTTP_PROXY_PORT
export QUORVEX_TUNNEL_TEST_URL="https://127.0.0.1:$tls_port/robots.txt"
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config"
unset DBUS_SESSION_BUS_ADDRESS  # the throw-away account's password is sealed in local.cfg
mkdir -p "$XDG_CONFIG_HOME"
printf 'demo-premium-1\n' > "$work/password"
"$work/app/quorvex-cli" signin premium@demo.quorvex.test --password-file "$work/password" >/dev/null

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
status=0
summary=()
run() {
  local out=$work/helper.out rc
  set +e
  "$helper" "$@" | tee "$out" | grep --line-buffered -v '^summary: '
  rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || status=1
  mapfile -t -O "${#summary[@]}" summary < <(grep '^summary: ' "$out" | sed 's/^summary: //')
}
echo "== connect to first byte through the HTTP proxy, Shadowsocks server 101 ($method)"
run first-byte --cli="$work/app/quorvex-cli" --server=101 --http-port="$QUORVEX_HTTP_PROXY_PORT" \
  --web-port="$web_port" --rounds="$rounds"
echo "== connect to first byte through the HTTP proxy, VMess server 221 (with its tunnel test)"
# 10808: the core's SOCKS port, fixed by the client.
run first-byte --cli="$work/app/quorvex-cli" --server=221 --http-port="$QUORVEX_HTTP_PROXY_PORT" \
  --web-port="$web_port" --rounds="$rounds" --core-port=10808
echo "== download of $mib MiB: direct, through the SOCKS port, through the HTTP proxy (server 101)"
run download --cli="$work/app/quorvex-cli" --server=101 --web-port="$web_port" --mib="$mib" \
  --rounds="$rounds" --server-pid="$ss_pid"

echo
echo "== summary ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) after the runs)"
{
  echo "figure|value|target"
  printf '%s\n' "${summary[@]}"
} | awk -F'|' '{ row[NR] = $0; if (length($1) > w1) w1 = length($1); if (length($2) > w2) w2 = length($2) }
  END { for (i = 1; i <= NR; ++i) { split(row[i], f, "|"); printf "  %-*s   %*s   %s\n", w1, f[1], w2, f[2], f[3] } }'
exit "$status"
