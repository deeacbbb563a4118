#!/usr/bin/env bash
# Takes docs/screenshots/updater.png: quorvex-update under Xvfb in the middle of a download
# (file 1 of 3 held at half by a loopback server, so the bar shows 16 %). With a LANGUAGE
# (zh_CN, zh_TW, fa, ru), in that language as the client's settings leave it:
# docs/screenshots/updater-LANGUAGE.png.
# usage: scripts/updater-screenshot.sh [BUILD_DIR] [LANGUAGE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
language=${2:-}
cmake --build "$build" -j2 --target quorvex-update updater-held-server >/dev/null

work=$(mktemp -d)
server_pid=""
updater_pid=""
cleanup() {
  [ -n "$updater_pid" ] && kill "$updater_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

client="$work/client"
mkdir -p "$client/font"
cp "$build/out/quorvex-update" "$client/"
cp "$build/out/font/RobotoRegular.ttf" "$client/font/"
printf '#!/bin/sh\nexit 0\n' >"$client/quorvex"
chmod +x "$client/quorvex"
# The language the client's side menu saved.
[ -n "$language" ] && printf '[config]\nlanguage=%s\n' "$language" >"$client/local.cfg"

"$build/out/updater-held-server" "$client" >"$work/server.out" &
server_pid=$!
for _ in $(seq 1 500); do grep -q '^half ' "$work/server.out" 2>/dev/null && break; sleep 0.01; done
half=$(sed -n 's/^half //p' "$work/server.out")
[ -n "$half" ] || { echo "the held server did not start" >&2; exit 1; }

export XDG_DATA_HOME="$work/data"
staged="$XDG_DATA_HOME/Quorvex/update/1-engine.bin"
mkdir -p docs/screenshots
shot=$PWD/docs/screenshots/updater${language:+-$language}.png
xvfb-run -a -s "-screen 0 480x300x24" bash -c '
  set -euo pipefail
  "$1/quorvex-update" &
  pid=$!
  echo "$pid" >"$4/updater.pid"
  # By its process: the title is in the language shown.
  window=$(xdotool search --sync --limit 1 --onlyvisible --pid "$pid")
  # Until the staging file holds the first half (stdio may keep a few KiB back).
  for _ in $(seq 1 1000); do
    size=$(stat -c %s "$2" 2>/dev/null || echo 0)
    [ "$size" -ge $(( $3 - 65536 )) ] && break
    sleep 0.01
  done
  import -window "$window" "$5"
  kill "$pid"
' _ "$client" "$staged" "$half" "$work" "$work/raw.png"
convert "$work/raw.png" -strip -define png:compression-level=9 "$shot"
echo "wrote $shot ($(stat -c %s "$shot") bytes)"
