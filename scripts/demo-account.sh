#!/usr/bin/env bash
# The subscription side of the demo: starts the demo subscription service over HTTPS on
# loopback with a throw-away CA made here by openssl, then runs quorvex-cli's account
# commands against it as a newcomer would (sign in, list the servers), prints what they show,
# and stops what it started.
#
# usage: scripts/demo-account.sh            (uses the build in ./build, builds what is missing)
#   QUORVEX_BUILD_DIR=DIR    another build folder
#   DEMO_SS_SERVER=HOST:PORT:METHOD:PASSWORD   a loopback Shadowsocks server for the service's
#                            connection answers
#
# quorvex-cli keeps "main.dat", "local.cfg" and "cache/" beside itself, so the demo runs a copy
# in a throw-away folder: the build's own folder keeps no configuration of a service that is
# gone after the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVEX_BUILD_DIR:-build}
build_log=$(mktemp)
if ! { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >"$build_log" 2>&1 ||
  ! cmake --build "$build" -j"$(nproc)" --target quorvex-cli quorvex-demo-service >>"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A throw-away CA and a certificate for 127.0.0.1 and localhost signed by it.
source scripts/lib/throwaway-ca.sh
make_throwaway_ca "$work"

service_args=(--cert "$work/server.pem" --key "$work/server.key" --port-file "$work/port"
  --codes-file "$work/codes.txt")
if [ -n "${DEMO_SS_SERVER:-}" ]; then service_args+=(--ss-server "$DEMO_SS_SERVER"); fi
"$build/out/quorvex-demo-service" "${service_args[@]}" >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
if [ ! -s "$work/port" ]; then
  echo "the demo service did not start:" >&2
  cat "$work/service.log" >&2
  exit 1
fi
port=$(cat "$work/port")

mkdir -p "$work/app"
cp "$build/out/quorvex-cli" "$work/app/"
export QUORVEX_CA_BUNDLE="$work/ca.pem"
export QUORVEX_BOOTSTRAP_URL="https://127.0.0.1:$port/update/main.dat"
# No desktop keyring for this throw-away account: the password is sealed in local.cfg.
unset DBUS_SESSION_BUS_ADDRESS
printf 'demo-premium-1\n' > "$work/password"

echo "demo subscription service on https://127.0.0.1:$port (CA $QUORVEX_CA_BUNDLE)"
run() {
  echo "\$ quorvex-cli $*"
  "$work/app/quorvex-cli" "$@"
}
run signin premium@demo.quorvex.test --password-file "$work/password"
run servers
echo "(saved beside the program: $(cd "$work/app" && ls -d local.cfg main.dat cache | tr '\n' ' '))"
run signout
