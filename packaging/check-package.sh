#!/usr/bin/env bash
# Builds the Debian package from a built tree (CPack) and checks it as Debian and the
# software centres would: lintian reports no error, AppStream accepts the metainfo and its
# desktop entry, /usr/lib/quorvex/ holds exactly the files of a folder installation, the
# links resolve, and the package's version is the one quorvex-cli reports.
#   packaging/check-package.sh BUILD_DIR [OUT_DIR]
# The package is left in OUT_DIR when one is given.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${2:-$work/out}

fail() { echo "check-package: $*" >&2; exit 1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
deb=$(echo "$work"/cpack/quorvex_*_amd64.deb)
[ -f "$deb" ] || fail "no package was made"

echo "== lintian $(basename "$deb")"
lintian --fail-on error "$deb" || fail "lintian reports errors"

echo "== AppStream"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli rejects the metainfo or desktop entry"

echo "== the program folder against a folder installation"
cmake --install "$build" --prefix "$work/folder" >/dev/null
# The folder's own desktop entry, icon and helper unit name the folder; the package has its
# own in /usr/share and /lib/systemd/system.
(cd "$work/folder" && find . -mindepth 1 ! -type d | grep -vx './quorvex.desktop\|./quorvex.png\|./quorvex-netd.service' |
  sort) >"$work/folder.list"
# The package's marker sends each user's files to the XDG folders.
[ -f "$work/root/usr/lib/quorvex/package-installation" ] || fail "the package lacks its marker package-installation"
(cd "$work/root/usr/lib/quorvex" && find . -mindepth 1 ! -type d | grep -vx './package-installation' | sort) >"$work/package.list"
diff -u "$work/folder.list" "$work/package.list" || fail "/usr/lib/quorvex/ and the folder installation differ"

echo "== links"
for program in quorvex quorvex-cli; do
  [ "$(readlink -f "$work/root/usr/bin/$program")" = "$work/root/usr/lib/quorvex/$program" ] ||
    fail "/usr/bin/$program does not lead to /usr/lib/quorvex/$program"
done
font_link=$(readlink "$work/root/usr/lib/quorvex/font/RobotoRegular.ttf")
[ -f "$(realpath -m "/usr/lib/quorvex/font/$font_link")" ] || fail "the font link $font_link leads nowhere on this system"

echo "== version and dependencies"
version=$(dpkg-deb -f "$deb" Version)
reported=$("$work/root/usr/lib/quorvex/quorvex-cli" --version)
[ "$reported" = "quorvex-cli $version" ] || fail "quorvex-cli says \"$reported\", the package $version"
depends=$(dpkg-deb -f "$deb" Depends)
[ "$(grep '^ExecStart=' "$work/root/lib/systemd/system/quorvex-netd.service")" = \
  "ExecStart=/usr/lib/quorvex/quorvex-netd --group quorvex" ] || fail "the helper's unit does not name /usr/lib/quorvex"
for needed in privoxy v2ray nftables fonts-roboto-unhinted gsettings-desktop-schemas libc6 libqt6widgets6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
echo "quorvex $version: $depends"

mkdir -p "$out"
cp "$deb" "$out/"
