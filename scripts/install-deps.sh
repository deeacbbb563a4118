#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need, one line per step
# (scripts/lib/apt-steps.sh). Idempotent: packages already present are left alone and apt is
# not asked at all then.
set -euo pipefail
source "$(dirname "$0")/lib/apt-steps.sh"

apt_step "the compiler and the libraries Quorvex is built with" \
  cmake g++ pkg-config make libcrypto++-dev libsodium-dev libcurl4-openssl-dev libssl-dev \
  zlib1g-dev libjsoncpp-dev libuv1-dev libglib2.0-dev libsecret-1-dev libcpp-httplib-dev \
  libgtest-dev
apt_step "a compile cache: the test script's rebuilds of unchanged code are quick" \
  ccache
apt_step "real peers and tools for the tests and the demo (a Shadowsocks server, curl, openssl)" \
  shadowsocks-libev curl openssl python3 procps iproute2
apt_step "the VMess core that quorproxy/quorlink runs (the tests also run it as a VMess server)" \
  v2ray
apt_step "a real Secret Service for the keyring tests, on a private session bus; dbus-monitor (dbus-bin) also hears the KIO re-read signal of the Plasma desktop proxy tests" \
  gnome-keyring dbus-bin dbus-daemon
apt_step "the window programs: Qt 6 Widgets, their skins rendered from SVG at build time, their font; Xvfb, xdotool and ImageMagick for screenshots" \
  qt6-base-dev qt6-tools-dev qt6-svg-dev librsvg2-bin fonts-roboto-unhinted \
  xvfb xdotool imagemagick
apt_step "the windows' languages: lupdate/lrelease (the .ts files, their check, the tests' pseudo-translation), Qt's own translations, and the letters Roboto lacks (Chinese, Persian)" \
  qt6-l10n-tools qt6-translations-l10n fonts-noto-cjk fonts-noto-core
apt_step "the country flags of the server list, rendered from SVG at build time" \
  iso-flags-svg
apt_step "fuzzing and the sanitizer builds" \
  clang-14 libclang-rt-14-dev
apt_step "the system proxy: privoxy as the local HTTP proxy, GNOME's proxy settings schema; gsettings and node for its tests (node evaluates the PAC file as a browser)" \
  privoxy gsettings-desktop-schemas libglib2.0-bin nodejs
apt_step "Smart Mode end to end: a real headless Chromium reads the desktop's PAC setting (the test runs it in a network namespace of its own, loopback alone)" \
  chromium
apt_step "whole-machine mode: quorvex-netd feeds its rules to nft; the test runs the user side as another user with setpriv (util-linux)" \
  nftables util-linux
apt_step "whole-machine mode end to end: a real DNS server in the test's internet namespace (dnsmasq-base: the program alone, no system service)" \
  dnsmasq-base
apt_step "the Debian package: CPack's DEB generator runs dpkg-shlibdeps (dpkg-dev); lintian and appstreamcli check the package; its test installs it into a Debian 12 root that debootstrap makes" \
  dpkg-dev lintian appstream debootstrap
apt_steps_done

# The Debian packages start system-wide services (ss-server, v2ray, privoxy on port 8118); the
# client and the tests start their own.
if [ -n "$apt_updated" ] && command -v systemctl >/dev/null 2>&1; then
  for service in shadowsocks-libev v2ray privoxy; do
    if systemctl is-active --quiet "$service" 2>/dev/null; then $apt_sudo systemctl stop "$service" || true; fi
  done
fi
