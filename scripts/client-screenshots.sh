#!/usr/bin/env bash
# Takes the window client's screenshots in docs/screenshots/ (main view off, connecting and
# on, side menu, ping prompt, server list with flags and latency, account page, sign-in page,
# a message box): the real windows against the demo world on loopback, under Xvfb.
# usage: scripts/client-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j2 --target ui-screenshots quorvex >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 440x684x24" "$build/out/ui-screenshots" "$work"
for shot in "$work"/*.png; do
  # Small files for the README: 128 colours are plenty for this flat skin.
  convert "$shot" -strip -colors 128 -define png:compression-level=9 "docs/screenshots/client-$(basename "$shot")"
done
ls -l docs/screenshots/client-*.png
