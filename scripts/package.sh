#!/usr/bin/env bash
# Builds the Debian package quorvex_VERSION_amd64.deb (CPack) into the top of the tree, after
# checking it with lintian and AppStream (packaging/check-package.sh). Install it with
#   sudo apt install ./quorvex_VERSION_amd64.deb
# Only the programs are built, not the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${QUORVEX_BUILD_DIR:-build}
echo "== building"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target deb_content >/dev/null
packaging/check-package.sh "$build" "$PWD"
deb=$(ls -t quorvex_*_amd64.deb | head -n 1)
echo "== $deb"
echo "install it with: sudo apt install ./$deb"
