#!/usr/bin/env bash
# The whole product on one machine: a web site and a Shadowsocks server on loopback, the
# engine's local SOCKS service in front of them, and a page fetched through the tunnel.
# Everything it starts, it stops.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quorvex-cli links >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

method=${DEMO_METHOD:-chacha20-ietf}
web_port=$(free_port)
ss_port=$(free_port)
head -c 16 /dev/urandom | base64 | tr -d '=+/' > "$work/password"

mkdir -p "$work/site"
cat > "$work/site/index.html" <<HTML
<html><body><h1>Quorvex demo</h1><p>This page came through the tunnel.</p></body></html>
HTML
python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
pids+=($!)

printf '{"server":"127.0.0.1","server_port":%s,"password":"%s","method":"%s","timeout":60}' \
  "$ss_port" "$(cat "$work/password")" "$method" > "$work/ss.json"
ss-server -c "$work/ss.json" >"$work/ss-server.log" 2>&1 &
pids+=($!)
wait_port "$web_port" && wait_port "$ss_port"
echo "web site on 127.0.0.1:$web_port, ss-server ($method) on 127.0.0.1:$ss_port"

build/out/quorvex-cli tunnel --server "127.0.0.1:$ss_port" --method "$method" \
  --password-file "$work/password" > "$work/tunnel.out" 2>&1 &
tunnel=$!
pids+=($tunnel)
for _ in $(seq 100); do grep -q "socks port" "$work/tunnel.out" && break; sleep 0.05; done
socks_port=$(awk '/socks port/{print $3}' "$work/tunnel.out")
echo "engine's SOCKS service on 127.0.0.1:$socks_port"

echo "-- fetching http://127.0.0.1:$web_port/ through the tunnel (SOCKS 5, name resolved by the server)"
curl -sS --max-time 10 --socks5-basic --socks5-hostname "127.0.0.1:$socks_port" "http://localhost:$web_port/" ||
  curl -sS --max-time 10 --socks5-basic --socks5 "127.0.0.1:$socks_port" "http://127.0.0.1:$web_port/"

kill -INT "$tunnel"
wait "$tunnel" || true
echo "-- engine counters"
grep -E "^upload" "$work/tunnel.out" | tail -n 1

if [ -x scripts/demo-account.sh ]; then
  echo "-- the subscription service and the account commands"
  scripts/demo-account.sh
fi
