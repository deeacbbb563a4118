#!/usr/bin/env bash
# Takes the window client's screenshots in docs/screenshots/ (main view off, connecting and
# on, side menu, ping prompt, server list with flags and latency, account page, sign-in page,
# a message box): the real windows against the demo world on loopback, under Xvfb.
# With a LANGUAGE (zh_CN, zh_TW, fa, ru): the main view off and on, the side menu (where the
# language is chosen), the server list, the sign-in page and a message box in that language,
# as client-LANGUAGE-*.png.
# usage: scripts/client-screenshots.sh [BUILD_DIR] [LANGUAGE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
language=${2:-}
cmake --build "$build" -j2 --target ui-screenshots quorvex >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 440x684x24" "$build/out/ui-screenshots" "$work" $language
prefix=client-
shots=("$work"/*.png)
if [ -n "$language" ]; then
  prefix=client-$language-
  shots=("$work"/main-off.png "$work"/main-on.png "$work"/side-menu.png "$work"/server-list.png "$work"/sign-in.png
    "$work"/message-box.png)
fi
for shot in "${shots[@]}"; do
  # Small files for the README: 128 colours are plenty for this flat skin.
  convert "$shot" -strip -colors 128 -define png:compression-level=9 "docs/screenshots/$prefix$(basename "$shot")"
done
ls -l docs/screenshots/"$prefix"*.png
