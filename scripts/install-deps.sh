#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need. Idempotent:
# packages already present are left alone and apt is not asked at all then.
set -euo pipefail

packages=(
  # build
  cmake g++ pkg-config make libcrypto++-dev libsodium-dev libcurl4-openssl-dev libssl-dev
  zlib1g-dev libjsoncpp-dev libuv1-dev libglib2.0-dev libsecret-1-dev libcpp-httplib-dev
  libgtest-dev
  # a compile cache: the test script's rebuilds of unchanged code are quick
  ccache
  # tests and demo: real peers and tools
  shadowsocks-libev curl openssl python3 procps iproute2
  # the VMess core (quorproxy/quorlink runs it); the tests also run it as a VMess server
  v2ray
  # a real Secret Service for the keyring tests (on a private session bus)
  gnome-keyring dbus-bin dbus-daemon
  # the updater window: Qt 6 Widgets, its skin rendered from SVG at build time, its font;
  # Xvfb, xdotool and ImageMagick for its screenshot
  qt6-base-dev qt6-tools-dev qt6-svg-dev librsvg2-bin fonts-roboto-unhinted
  xvfb xdotool imagemagick
  # the window client: the country flags, rendered from SVG at build time
  iso-flags-svg
  # the windows' languages: lupdate/lrelease (the .ts files, their check, the tests'
  # pseudo-translation), Qt's own translations of its dialogs and edit menus, and the letters
  # Roboto lacks: Chinese (Noto Sans CJK) and Persian (Noto Sans Arabic)
  qt6-l10n-tools qt6-translations-l10n fonts-noto-cjk fonts-noto-core
  # fuzzing and sanitizers
  clang-14 libclang-rt-14-dev
  # system proxy: privoxy as the local HTTP proxy, GNOME's proxy settings schema; for the
  # tests gsettings (reads the settings back) and node (evaluates the PAC file as a browser)
  privoxy gsettings-desktop-schemas libglib2.0-bin nodejs
  # Smart Mode end to end: a real headless Chromium reads the desktop's PAC setting (run by the
  # test in a network namespace of its own, loopback alone)
  chromium
  # whole-machine mode: quorvex-netd feeds its rules to nft; the test runs the user side
  # as another user with setpriv (util-linux)
  nftables util-linux
  # the Debian package (scripts/package.sh and its test): CPack's DEB generator runs
  # dpkg-shlibdeps (dpkg-dev); lintian and appstreamcli (appstream) check the package
  dpkg-dev lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
# The Debian packages start system-wide services (ss-server, v2ray, privoxy on port 8118); the
# client and the tests start their own.
if command -v systemctl >/dev/null 2>&1; then
  for service in shadowsocks-libev v2ray privoxy; do
    if systemctl is-active --quiet "$service" 2>/dev/null; then $SUDO systemctl stop "$service" || true; fi
  done
fi
