#!/usr/bin/env bash
# scripts/lib/apt-steps.sh against a fake apt: one line per step and nothing of apt's output
# when it works; apt's output shown, and no further step run, when it fails; no apt at all
# when everything is installed.
set -euo pipefail
steps=$(cd "$(dirname "$0")/../../scripts/lib" && pwd)/apt-steps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query knows the packages listed in $work/installed; apt-get records its calls, prints
# dpkg-like noise and "installs" (or refuses the package named in $work/broken).
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
package=$(eval echo "\${$#}")
grep -qx "$package" "$FAKE_DIR/installed" && printf 'install ok installed' && exit 0
exit 1
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_DIR/calls"
for i in $(seq 300); do echo "Unpacking noise $i ..."; done
for package in "$@"; do
  if grep -qx "$package" "$FAKE_DIR/broken" 2>/dev/null; then echo "E: Unable to locate package $package"; exit 100; fi
done
[ "$1" = install ] && for package in "$@"; do echo "$package" >>"$FAKE_DIR/installed"; done
exit 0
FAKE
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# Runs two steps; prints stdout, stderr and the exit status into files named after the case.
run_steps() {
  local name=$1
  : >"$work/calls"
  set +e
  FAKE_DIR=$work PATH="$work/bin:$PATH" QUORVEX_APT_LOG="$work/apt.log" bash -c '
    set -euo pipefail
    source "$1"
    apt_step "the first reason" alpha beta gamma
    apt_step "the second reason" delta
    apt_steps_done' _ "$steps" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  set -e
}
fail() { echo "FAIL: $*" >&2; exit 1; }
expect_file() {  # NAME EXPECTED-TEXT
  [ "$(cat "$work/$1")" = "$2" ] || fail "$1 is:"$'\n'"$(cat "$work/$1")"$'\n'"expected:"$'\n'"$2"
}

# Fresh machine but for beta: update once, then each step on one line with what is missing.
printf 'beta\n' >"$work/installed"
run_steps fresh
expect_file fresh.status 0
expect_file fresh.out "-- reading the package lists (apt-get update)
-- installing alpha gamma: the first reason
-- installing delta: the second reason"
expect_file fresh.err ""
expect_file calls "update
install -y --no-install-recommends alpha gamma
install -y --no-install-recommends delta"
[ ! -e "$work/apt.log" ] || fail "the log of a successful run is left behind"

# Everything installed now: silent, and apt is not asked.
run_steps again
expect_file again.status 0
expect_file again.out ""
expect_file calls ""

# apt refuses a package: its output is shown, the run ends there.
printf 'beta\n' >"$work/installed"
printf 'gamma\n' >"$work/broken"
run_steps broken
expect_file broken.status 1
grep -q "^  | E: Unable to locate package gamma$" "$work/broken.err" || fail "apt's error is not shown"
grep -q "^  | Unpacking noise 300 ...$" "$work/broken.err" || fail "apt's output is not shown whole"
grep -q "second reason" "$work/broken.out" && fail "a step ran after apt failed"
expect_file calls "update
install -y --no-install-recommends alpha gamma"
echo "apt steps: all cases pass"
