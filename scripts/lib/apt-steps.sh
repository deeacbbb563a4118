# Installing Debian packages in steps, for scripts/install-deps.sh. Each step names what it
# installs and why, on one line; apt's own output (some hundred lines of dpkg progress on a
# fresh machine) goes into a log that is shown only when apt fails.
#   apt_step "why these packages are needed" PACKAGE...
#   apt_steps_done      (removes the log after success)
# A step whose packages are all installed prints nothing and runs no apt at all.

apt_log=${QUORVEX_APT_LOG:-${TMPDIR:-/tmp}/quorvex-install-deps.log}
apt_updated=""
apt_sudo=""
if [ "$(id -u)" -ne 0 ]; then apt_sudo="sudo"; fi

apt_missing() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      echo "$package"
    fi
  done
}

# Runs one apt command with its output in the log; on failure shows the log and ends the script.
apt_run() {
  echo "\$ $*" >>"$apt_log"
  if ! DEBIAN_FRONTEND=noninteractive $apt_sudo "$@" >>"$apt_log" 2>&1; then
    echo "apt failed; its output ($apt_log):" >&2
    sed 's/^/  | /' "$apt_log" >&2
    exit 1
  fi
}

apt_step() {
  local why=$1
  shift
  local missing
  missing=$(apt_missing "$@" | tr '\n' ' ')
  [ -n "$missing" ] || return 0
  if [ -z "$apt_updated" ]; then
    : >"$apt_log"
    echo "-- reading the package lists (apt-get update)"
    apt_run apt-get update
    apt_updated=1
  fi
  echo "-- installing ${missing% }: $why"
  # shellcheck disable=SC2086 # one word per package
  apt_run apt-get install -y --no-install-recommends $missing
}

apt_steps_done() {
  if [ -n "$apt_updated" ]; then rm -f "$apt_log"; fi
}
