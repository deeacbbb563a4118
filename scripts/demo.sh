#!/usr/bin/env bash
# The whole product on one machine (with a display, the window client; without one, or with
# QUORVEX_DEMO_CLI=1, the command-line client): the demo subscription service, a Shadowsocks server and a
# VMess server, a web site (HTTP and HTTPS), all on loopback; the client installed into a
# folder of its own signs in, connects, and a page is fetched through the desktop proxy the
# way a browser would; then it disconnects and the desktop proxy is shown restored.
#
# The desktop proxy settings used here are a private GSettings keyfile (GSETTINGS_BACKEND=
# keyfile under a throw-away XDG_CONFIG_HOME), so your own desktop is never touched.
# Everything it starts, it stops.
#
# The demo service publishes the installed files as the current release, so the client opens
# without an update prompt. QUORVEX_DEMO_UPDATE=1 publishes a release with one changed file
# (bak.pac) instead: the client offers the update, the updater fetches the file and starts the
# client again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
build=${QUORVEX_BUILD_DIR:-build}
echo "== building"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target installed_programs quorvex-demo-service >/dev/null

work=$(mktemp -d)
pids=()
# Programs of the demo's own installation that run outside this script's children: the
# updater and the client it starts again (in a session of their own).
installed_pids() {
  local process
  for process in /proc/[0-9]*; do
    case "$(readlink "$process/exe" 2>/dev/null)" in "$work/app/"*) echo "${process#/proc/}" ;; esac
  done
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in $(installed_pids); do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

source scripts/lib/throwaway-ca.sh
source scripts/lib/vmess-server.sh
make_throwaway_ca "$work"

echo "== the world on loopback"
mkdir -p "$work/site"
cat > "$work/site/index.html" <<HTML
<html><body><h1>Quorvex demo</h1><p>This page came through the tunnel.</p></body></html>
HTML
printf 'User-agent: *\nDisallow:\n' > "$work/site/robots.txt"
web_port=$(free_port)
python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
pids+=($!)
tls_port=$(free_port)
python3 - "$tls_port" "$work" >/dev/null 2>&1 <<'PY' &
import functools, http.server, ssl, sys
port, work = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=work + "/site")
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(work + "/server.pem", work + "/server.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
pids+=($!)

ss_port=$(free_port)
ss_password=$(head -c 16 /dev/urandom | base64 | tr -d '=+/')
printf '{"server":"127.0.0.1","server_port":%s,"password":"%s","method":"aes-256-cfb","timeout":60}' \
  "$ss_port" "$ss_password" > "$work/ss.json"
ss-server -c "$work/ss.json" >"$work/ss-server.log" 2>&1 &
pids+=($!)

start_vmess_server "$work"
pids+=("$vmess_pid")

echo "== the client, installed into a folder of its own"
cmake --install "$build" --prefix "$work/app" >/dev/null
ls "$work/app" "$work/app/quorproxy" | sed 's/^/  /'
# The current release as the service lists it: the files just installed, so nothing differs.
cp -a "$work/app" "$work/release"
if [ -n "${QUORVEX_DEMO_UPDATE:-}" ]; then
  printf '// demo release %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" >>"$work/release/bak.pac"
  echo "the current release differs from the installed one in bak.pac (QUORVEX_DEMO_UPDATE)"
fi

"$build/out/quorvex-demo-service" --cert "$work/server.pem" --key "$work/server.key" --port-file "$work/port" \
  --update-dir "$work/release" \
  --ss-server "127.0.0.1:$ss_port:aes-256-cfb:$ss_password" --vmess-server "127.0.0.1:$vmess_port:$vmess_id" \
  >"$work/service.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
service_port=$(cat "$work/port")
wait_port "$web_port" && wait_port "$tls_port" && wait_port "$ss_port" && wait_port "$vmess_port"
echo "subscription service https://127.0.0.1:$service_port, ss-server 127.0.0.1:$ss_port (aes-256-cfb),"
echo "v2ray VMess server 127.0.0.1:$vmess_port, web site http://127.0.0.1:$web_port and https://127.0.0.1:$tls_port"

export QUORVEX_CA_BUNDLE="$work/ca.pem"
export QUORVEX_BOOTSTRAP_URL="https://127.0.0.1:$service_port/update/main.dat"
export QUORVEX_HTTP_PROXY_PORT=${QUORVEX_HTTP_PROXY_PORT:-1881}
export QUORVEX_TUNNEL_TEST_URL="https://127.0.0.1:$tls_port/robots.txt"
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config"
# The updater's staging folder and log, and anything else per user, stay in the demo too.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
unset DBUS_SESSION_BUS_ADDRESS  # the throw-away account's password is sealed in local.cfg
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
# The user's own proxy before connecting, to be seen restored after.
gsettings set org.gnome.system.proxy mode manual
gsettings set org.gnome.system.proxy.http host proxy.corp.example
gsettings set org.gnome.system.proxy.http port 3128
desktop_proxy() {
  local mode; mode=$(gsettings get org.gnome.system.proxy mode)
  case "$mode" in
    "'manual'") echo "manual, http $(gsettings get org.gnome.system.proxy.http host):$(gsettings get org.gnome.system.proxy.http port)" ;;
    "'auto'") echo "automatic, $(gsettings get org.gnome.system.proxy autoconfig-url)" ;;
    *) echo "$mode" ;;
  esac
}
# A browser reads the desktop setting and sends its requests to that proxy.
browse() {
  local host port
  host=$(gsettings get org.gnome.system.proxy.http host | tr -d "'")
  port=$(gsettings get org.gnome.system.proxy.http port)
  echo "  browser -> proxy $host:$port -> $1"
  curl -sS --max-time 15 --cacert "$work/ca.pem" -x "http://$host:$port" "$1" | sed 's/^/  | /'
}
cli() { echo "\$ quorvex-cli $*"; "$work/app/quorvex-cli" "$@"; }

# Waits until no program of the demo's installation runs any more (the updater, and the
# client it started again, outlive the client this script started).
wait_installed_programs() {
  while [ -n "$(installed_pids)" ]; do sleep 0.5; done
}

printf 'demo-premium-1\n' > "$work/password"
cli signin premium@demo.quorvex.test --password-file "$work/password"

if [ -n "${DISPLAY:-}" ] && [ -z "${QUORVEX_DEMO_CLI:-}" ]; then
  echo "== the window client (the saved account signs it in; switch the VPN on with the big button)"
  if [ -n "${QUORVEX_DEMO_UPDATE:-}" ]; then
    echo "   it offers the update first: accept it, the updater fetches bak.pac and starts the client again"
  fi
  echo "   while it is on, try: curl -x http://127.0.0.1:$QUORVEX_HTTP_PROXY_PORT http://127.0.0.1:$web_port/"
  echo "   end it with \"Exit Quorvex\" in its tray menu (closing the window only hides it); on a desktop"
  echo "   without a tray, closing minimises it and \"Exit Quorvex\" is in its side menu"
  # A window that lost its display ends with 1 after switching the tunnel off: the desktop
  # proxy is still shown below.
  "$work/app/quorvex" || echo "the window client ended with status $?"
  wait_installed_programs
  echo "desktop proxy after: $(desktop_proxy)"
  exit 0
fi

cli check-update
if [ -n "${QUORVEX_DEMO_UPDATE:-}" ]; then
  echo "== the update, as the window client hands it over (its windows drawn offscreen here)"
  echo "\$ quorvex-update"
  # Qt's notes about the offscreen platform go to a log; it is shown if the update fails.
  QT_QPA_PLATFORM=offscreen "$work/app/quorvex-update" 2>"$work/update.log"
  # The updater has started the client again; it is ended as a desktop session would (SIGTERM).
  restarted=$(installed_pids)
  if [ -z "$restarted" ]; then
    echo "the updater did not start the client again; its messages:" >&2
    cat "$work/update.log" >&2
    exit 1
  fi
  echo "  the client was started again (pid $restarted); ending it"
  kill -TERM $restarted
  wait_installed_programs
  cli check-update
fi

for server in 101 221; do
  echo "== connect to server $server"
  echo "desktop proxy before: $(desktop_proxy)"
  echo "\$ quorvex-cli connect $server"
  "$work/app/quorvex-cli" connect "$server" >"$work/connect.out" 2>&1 &
  connect_pid=$!
  for _ in $(seq 600); do grep -q '^connected\|exit\|not available\|quorvex-cli:' "$work/connect.out" && break; sleep 0.05; done
  sed 's/^/  /' "$work/connect.out"
  if ! grep -q '^connected' "$work/connect.out"; then
    kill -INT "$connect_pid" 2>/dev/null || true
    wait "$connect_pid" || true
    echo "the connect did not come up" >&2
    exit 1
  fi
  echo "desktop proxy while connected: $(desktop_proxy)"
  browse "http://127.0.0.1:$web_port/"
  browse "https://127.0.0.1:$tls_port/"
  cli status | sed 's/^/  /'
  echo "(Ctrl-C to the connect)"
  kill -INT "$connect_pid"
  wait "$connect_pid"
  tail -n 2 "$work/connect.out" | sed 's/^/  /'
  echo "desktop proxy after: $(desktop_proxy)"
done
cli signout
