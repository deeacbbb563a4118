#!/bin/sh
# Runs a test program inside a private session bus with gnome-keyring-daemon's Secret
# Service unlocked in a throw-away home folder; both end with the bus. Without them the
# program runs as it is (its keyring tests skip).
if command -v dbus-run-session >/dev/null 2>&1 && command -v gnome-keyring-daemon >/dev/null 2>&1 &&
   [ -z "$QUORVEX_IN_TEST_BUS" ]; then
  QUORVEX_IN_TEST_BUS=1 exec dbus-run-session -- "$0" "$@" 2>/dev/null
fi
if [ -n "$QUORVEX_IN_TEST_BUS" ]; then
  HOME=$(mktemp -d)
  export HOME
  trap 'rm -rf "$HOME"' EXIT
  printf 'throw-away' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
fi
"$@"
