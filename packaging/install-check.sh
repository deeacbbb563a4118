#!/usr/bin/env bash
# The package installed where a user installs it: a throw-away Debian 12 root made by
# debootstrap (one to two minutes against Debian's mirror, most of it downloading). There, as
# root: the helper's group and unit in place. As ordinary users: quorvex-cli --version,
# sign-in against the demo world on loopback, each
# user's files only in that user's home and nothing written into the program folder, two
# users sharing no account; after apt-get purge nothing of the package is left.
#   packaging/install-check.sh BUILD_DIR [--connect]
# --connect also connects as an ordinary user, fetches a page through the tunnel and
# disconnects (the connection's own files live in the user's state folder).
# Needs root (debootstrap, chroot); exits 77 (skipped) without root or debootstrap.
set -euo pipefail
build=$(cd "$1" && pwd)
connect=${2:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror=${QUORVEX_DEBIAN_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
  echo "skipped: needs root and debootstrap"
  exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
fail() { echo "install-check: $*" >&2; exit 1; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(echo "$work"/cpack/quorvex_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)

echo "== a Debian 12 root ($mirror)"
start=$SECONDS
debootstrap --variant=minbase bookworm "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; fail "debootstrap failed"; }
echo "   made in $((SECONDS - start)) s"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
cp "$deb" "$work/root/tmp/quorvex.deb"

echo "== the demo world on loopback"
source "$source_dir/scripts/lib/throwaway-ca.sh"
mkdir -p "$work/world/site"
make_throwaway_ca "$work/world"
echo '<h1>through the tunnel</h1>' >"$work/world/site/index.html"
web_port=$(free_port)
python3 -m http.server "$web_port" --bind 127.0.0.1 --directory "$work/world/site" >/dev/null 2>&1 &
pids+=($!)
ss_port=$(free_port)
ss_password=$(head -c 12 /dev/urandom | base64 | tr -d '=+/')
printf '{"server":"127.0.0.1","server_port":%s,"password":"%s","method":"aes-256-cfb","timeout":60}' \
  "$ss_port" "$ss_password" >"$work/world/ss.json"
ss-server -c "$work/world/ss.json" >/dev/null 2>&1 &
pids+=($!)
"$build/out/quorvex-demo-service" --cert "$work/world/server.pem" --key "$work/world/server.key" \
  --port-file "$work/world/port" --ss-server "127.0.0.1:$ss_port:aes-256-cfb:$ss_password" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/world/port" ] && break; sleep 0.1; done
[ -s "$work/world/port" ] || fail "the demo service did not start"
cp "$work/world/ca.pem" "$work/root/tmp/ca.pem"
printf 'demo-premium-1\n' >"$work/root/tmp/password"
chmod 644 "$work/root/tmp/ca.pem" "$work/root/tmp/password"

# Inside: a mount and PID namespace of its own, so /proc is mounted for the root alone and
# every process started there ends with it.
cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
root=$1 version=$2 service_port=$3 web_port=$4 http_port=$5 connect=$6
fail() { echo "install-check: $*" >&2; exit 1; }
in_root() { chroot "$root" "$@"; }
as_user() {
  local user=$1
  shift
  in_root su "$user" -c "env QUORVEX_CA_BUNDLE=/tmp/ca.pem \
    QUORVEX_BOOTSTRAP_URL=https://127.0.0.1:$service_port/update/main.dat QUORVEX_HTTP_PROXY_PORT=$http_port $*"
}
mount -t proc proc "$root/proc"
echo "== apt-get install ./quorvex_${version}_amd64.deb"
start=$SECONDS
in_root apt-get update -qq >/tmp/install-check-apt.log 2>&1 &&
  DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends /tmp/quorvex.deb \
    >>/tmp/install-check-apt.log 2>&1 || { tail -n 30 /tmp/install-check-apt.log; fail "apt-get install failed"; }
echo "   installed with its dependencies in $((SECONDS - start)) s"
in_root getent group quorvex >/dev/null || fail "the maintainer scripts made no group quorvex for the helper"
[ -f "$root/lib/systemd/system/quorvex-netd.service" ] || fail "the helper's unit is missing"
in_root useradd -m alice
in_root useradd -m bob
in_root dpkg -L quorvex | sort >"$root/tmp/package.list"

reported=$(as_user alice quorvex-cli --version)
[ "$reported" = "quorvex-cli $version" ] || fail "quorvex-cli --version says \"$reported\""
as_user alice quorvex-cli signin premium@demo.quorvex.test --password-file /tmp/password
if [ "$connect" = --connect ]; then
  as_user alice quorvex-cli connect 101 >"$root/tmp/connect.out" 2>&1 &
  connect_pid=$!
  for _ in $(seq 200); do grep -q '^connected\|quorvex-cli:' "$root/tmp/connect.out" && break; sleep 0.1; done
  grep -q '^connected' "$root/tmp/connect.out" || { cat "$root/tmp/connect.out"; fail "the connect did not come up"; }
  page=$(curl -sS --max-time 10 -x "http://127.0.0.1:$http_port" "http://127.0.0.1:$web_port/")
  [ "$page" = "<h1>through the tunnel</h1>" ] || fail "the page through the tunnel was \"$page\""
  echo "   a page came through the tunnel"
  # Ctrl-C to the connect (su and the shell it runs pass nothing on: the signal goes to
  # quorvex-cli itself, found below them by id).
  # The ids are this pid namespace's: read them from its own proc, mounted in the root.
  descendants() {
    local child
    for child in $(cat "$root/proc/$1/task/$1/children" 2>/dev/null); do echo "$child"; descendants "$child"; done
  }
  for child in $(descendants "$connect_pid"); do
    [ "$(cat "$root/proc/$child/comm" 2>/dev/null)" = quorvex-cli ] && kill -INT "$child"
  done
  wait "$connect_pid" || true
  grep -q '^disconnected' "$root/tmp/connect.out" || { cat "$root/tmp/connect.out"; fail "the connect did not end cleanly"; }
fi

# Bob shares nothing with Alice.
if as_user bob quorvex-cli servers >/dev/null 2>&1; then fail "bob sees alice's saved account"; fi
for file in .config/quorvex/local.cfg .cache/quorvex/main.dat; do
  [ -f "$root/home/alice/$file" ] || fail "alice has no ~/$file"
done
[ "$(stat -c %a "$root/home/alice/.config/quorvex")" = 700 ] || fail "~/.config/quorvex is open to others"
echo "   alice's files are in her home only; bob sees no account"
# Nothing was written into the program folder.
in_root find /usr/lib/quorvex | sort >"$root/tmp/folder.list"
extra=$(comm -13 "$root/tmp/package.list" "$root/tmp/folder.list")
[ -z "$extra" ] || fail "written into the program folder: $extra"

echo "== apt-get purge quorvex"
DEBIAN_FRONTEND=noninteractive in_root apt-get purge -y -q quorvex >>/tmp/install-check-apt.log 2>&1 || fail "purge failed"
while read -r path; do
  [ -d "$root$path" ] || [ ! -e "$root$path" ] || fail "left after purge: $path"
done <"$root/tmp/package.list"
[ ! -e "$root/usr/lib/quorvex" ] || fail "/usr/lib/quorvex is left after purge"
echo "   nothing of the package is left"
INSIDE
unshare --mount --pid --fork bash "$work/inside.sh" "$work/root" "$version" "$(cat "$work/world/port")" \
  "$web_port" "$(free_port)" "$connect"
