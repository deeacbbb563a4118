#!/usr/bin/env bash
# Whole-machine mode beside the engine's SOCKS port and the HTTP proxy, in network
# namespaces made here and removed at exit (nothing outside them is touched; not run in CI):
# "machine" has its default route into "internet", which holds nginx (10.200.9.9:8080, and on
# the router's address 10.200.1.1, which is on the machine's local network and so left out of
# the mode) and a UDP echo service on port 5300; "server" runs Debian's ss-server -u, reached
# from the machine through "internet". In the machine, as an unprivileged user beside
# quorvex-netd (root): the engine with the mode on in the same process, as the clients run it
# (quorvex-cli tunnel --whole-machine), and privoxy with the client's own configuration, all
# running throughout.
#
# Per round, the paths alternate (the first one moves round by round), all in one sitting:
#   download  one GET of --mib MiB: direct (to the router's address: the yardstick),
#             SOCKS (CONNECT on the engine's port), HTTP proxy (privoxy), whole-machine (a
#             plain connect to 10.200.9.9, redirected by the mode);
#   requests  --requests sequential connections, one 1 KiB GET each, the same four paths;
#   udp64, udp1200  --udp-count round trips: direct, UDP ASSOCIATE, whole-machine (the TUN
#             device and the engine's UDP gateway).
# Every body byte and every echo is checked. Prints each round's figures, then medians with
# their spread (min-max) and the ratios the targets are set on, and the CPU of the engine (with
# the mode's user side in it), privoxy and ss-server per GiB, per connection or per round trip.
#
# With --profile=WORK (download, requests, udp64 or udp1200) it instead runs that work once
# through whole-machine mode under `strace -c -f` of the engine's process, once more under
# `perf record -g` of it, and prints the system calls and the hottest functions and call paths.
#
# usage (root): bench/whole_machine.sh [--rounds=N] [--mib=N] [--requests=N] [--udp-count=N] [--method=M]
#                                      [--profile=WORK] [--socks-relay]
#   --socks-relay: also measures the mode with its user side in a process of its own
#   (quorvex-machine-tunnel), relaying through the engine's SOCKS port, as path "machine-socks"
#   in the same rounds; the engine restarts whenever the paths switch between the two.
#   BENCH_BUILD_DIR: the build folder (default build); its out/ holds the programs.
set -uo pipefail
cd "$(dirname "$0")/.."
rounds=5 mib=256 requests=1000 udpCount=2000 method=aes-256-cfb profile= socksRelay=
for arg in "$@"; do
  case "$arg" in
    --rounds=*) rounds=${arg#*=} ;;
    --mib=*) mib=${arg#*=} ;;
    --requests=*) requests=${arg#*=} ;;
    --udp-count=*) udpCount=${arg#*=} ;;
    --method=*) method=${arg#*=} ;;
    --profile=*) profile=${arg#*=} ;;
    --socks-relay) socksRelay=1 ;;
    *) echo "usage: $0 [--rounds=N] [--mib=N] [--requests=N] [--udp-count=N] [--method=M]" >&2; exit 2 ;;
  esac
done
out=$(cd "${BENCH_BUILD_DIR:-build}/out" && pwd) || exit 2
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)" >&2; exit 2; }
for tool in nft ip ss-server nginx privoxy setpriv; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
for program in quorvex-cli quorvex-netd whole_machine_load ${socksRelay:+quorvex-machine-tunnel}; do
  [ -x "$out/$program" ] || { echo "build $program first (cmake --build build --target $program)" >&2; exit 2; }
done

id=$$
M=qbm-$id I=qbi-$id S=qbs-$id
work=$(mktemp -d /tmp/quorvex-wmbench-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns del "$M" 2>/dev/null; ip netns del "$I" 2>/dev/null; ip netns del "$S" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
user=65534
inm=(ip netns exec "$M")
asuser=(ip netns exec "$M" setpriv --reuid=$user --regid=$user --clear-groups)
wait_for() {  # wait_for FILE TEXT: bounded (10 s)
  for _ in $(seq 100); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "gave up waiting for '$2' in $1:" >&2; cat "$1" >&2; exit 1
}

ip netns add "$M" && ip netns add "$I" && ip netns add "$S" || exit 1
for ns in "$M" "$I" "$S"; do ip -n "$ns" link set lo up; done
ip link add m0 netns "$M" type veth peer name i0 netns "$I"
ip link add s0 netns "$S" type veth peer name i1 netns "$I"
ip -n "$M" addr add 10.200.1.2/24 dev m0
ip -n "$I" addr add 10.200.1.1/24 dev i0
ip -n "$S" addr add 10.200.2.2/24 dev s0
ip -n "$I" addr add 10.200.2.1/24 dev i1
ip -n "$I" addr add 10.200.9.9/32 dev lo
for link in "$M m0" "$I i0" "$I i1" "$S s0"; do set -- $link; ip -n "$1" link set "$2" up; done
ip -n "$M" route add default via 10.200.1.1
ip -n "$S" route add default via 10.200.2.1
ip netns exec "$I" sysctl -qw net.ipv4.ip_forward=1

# The internet: nginx serving the checked content, one process, no log, closing after each
# answer; and the UDP echo service.
mkdir -p "$work/www" "$work/nginx"
"$out/whole_machine_load" files "$work/www" --mib="$mib" || exit 1
chmod -R a+rX "$work/www"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off; master_process off; worker_processes 1;
pid $work/nginx/nginx.pid; error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off; sendfile on; keepalive_timeout 0; default_type application/octet-stream;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 8080 backlog=4096; root $work/www; }
}
EOF
ip netns exec "$I" nginx -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
# One echo service per address: a reply must come from the address it was sent to.
for address in 10.200.9.9 10.200.1.1; do
  ip netns exec "$I" "$out/whole_machine_load" echo --bind=$address:5300 --seconds=7200 >"$work/echo.$address" 2>&1 &
  pids+=($!)
  wait_for "$work/echo.$address" "echo ready"
done
printf '{"server":"10.200.2.2","server_port":8388,"password":"wm-bench","method":"%s","timeout":60}' "$method" \
  >"$work/ss.json"
ip netns exec "$S" ss-server -c "$work/ss.json" -u >/dev/null 2>&1 &
pids+=($!); ssServer=$!
printf 'wm-bench' >"$work/pw"
chmod 644 "$work/pw"

# The machine: the helper; the engine with the mode (use_mode, below); privoxy as the client
# configures it.
"${inm[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-netd" --allow-uid $user >"$work/netd.log" 2>&1 &
pids+=($!)
wait_for "$work/netd.log" "listening"
mode= engine= userSide= starts=0
use_mode() {  # use_mode in-process|socks-relay: the engine (restarted when the mode switches)
  [ "$mode" = "$1" ] && return
  if [ -n "$userSide" ]; then kill -TERM "$userSide"; wait "$userSide" 2>/dev/null; userSide=; fi
  if [ -n "$engine" ]; then kill -TERM "$engine"; wait "$engine" 2>/dev/null; fi
  starts=$((starts + 1)) mode=$1
  local flags=()
  [ "$1" = in-process ] && flags=(--whole-machine)
  "${asuser[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-cli" tunnel --server 10.200.2.2:8388 \
    --method "$method" --password-file "$work/pw" --port 1080 "${flags[@]}" >"$work/engine.$starts.log" 2>&1 &
  engine=$!
  pids+=($engine)
  wait_for "$work/engine.$starts.log" "socks port"
  if [ "$1" = in-process ]; then
    wait_for "$work/engine.$starts.log" "whole-machine mode on"
  else
    "${asuser[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-machine-tunnel" --socks-port 1080 \
      --server 10.200.2.2:8388 >"$work/user.$starts.log" 2>&1 &
    userSide=$!
    pids+=($userSide)
    wait_for "$work/user.$starts.log" "whole-machine mode on"
  fi
  watch="engine:$engine,privoxy:$privoxy,ss:$ssServer${userSide:+,user:$userSide}"
}
# The client's privoxy configuration (sysproxy/src/privoxy_config.cpp), listening on 1881.
mkdir -p "$work/privoxy"
printf '{ +limit-connect{-} }\n/\n' >"$work/privoxy/connect.action"
cat >"$work/privoxy/config" <<EOF
confdir $work/privoxy
$( [ -d /etc/privoxy/templates ] && echo "templdir /etc/privoxy/templates" )
actionsfile connect.action
listen-address 127.0.0.1:1881
forward-socks5 / 127.0.0.1:1080 .
receive-buffer-size 32768
enable-remote-toggle 0
enable-remote-http-toggle 0
enable-edit-actions 0
accept-intercepted-requests 0
EOF
chmod -R a+rX "$work/privoxy"
"${asuser[@]}" privoxy --no-daemon "$work/privoxy/config" >"$work/privoxy.log" 2>&1 &
pids+=($!); privoxy=$!
use_mode in-process
for _ in $(seq 50); do "${inm[@]}" bash -c '</dev/tcp/127.0.0.1/1881' 2>/dev/null && break; sleep 0.1; done

load() { "${asuser[@]}" timeout 600 "$out/whole_machine_load" "$@" --pids="$watch"; }
web=10.200.9.9:8080 router=10.200.1.1:8080
# path -> the load tool's arguments, per kind of work.
declare -A tcpPath=([direct]="--to=$router" [socks]="--to=$web --via=socks:1080" [http]="--to=$web --via=http:1881"
  [machine]="--to=$web" [machine-socks]="--to=$web")
declare -A udpPath=([direct]="--to=10.200.1.1:5300" [associate]="--to=10.200.9.9:5300 --via=socks:1080"
  [machine]="--to=10.200.9.9:5300" [machine-socks]="--to=10.200.9.9:5300")
tcpPaths="direct socks http machine" udpPaths="direct associate machine"
[ -n "$socksRelay" ] && tcpPaths+=" machine-socks" udpPaths+=" machine-socks"
rotate() {  # rotate N WORD...: the words, starting at the (N mod count)-th
  local n=$1; shift; local words=("$@") i
  for i in "${!words[@]}"; do echo "${words[$(( (i + n) % ${#words[@]} ))]}"; done
}
results="$work/results"
failed=0
run() {  # run ROUND KIND PATH ARGS...
  local round=$1 kind=$2 path=$3; shift 3
  local line
  case "$path" in machine) use_mode in-process ;; machine-socks) use_mode socks-relay ;; esac
  if line=$(load "$@" 2>&1); then
    printf '%s %s %s %s\n' "$round" "$kind" "$path" "$line" | tee -a "$results"
  else
    echo "round $round $kind $path FAILED: $line"; failed=1
  fi
}

if [ -n "$profile" ]; then
  case "$profile" in
    download) args=(download --bytes=$((mib << 20)) ${tcpPath[machine]}) ;;
    requests) args=(requests --count="$requests" ${tcpPath[machine]}) ;;
    udp64 | udp1200) args=(udp --size=${profile#udp} --count="$udpCount" ${udpPath[machine]}) ;;
    *) echo "--profile takes download, requests, udp64 or udp1200" >&2; exit 2 ;;
  esac
  # Bounded: the tracer and the recorder end with the work they watch.
  strace -c -f -p "$engine" -o "$work/strace.txt" 2>/dev/null & tracer=$!
  sleep 0.5
  load "${args[@]}"
  kill -INT "$tracer"; wait "$tracer"
  echo "== system calls of the engine's process (strace -c -f)"; head -25 "$work/strace.txt"
  perf record -q -g -o "$work/perf.data" -p "$engine" -- sleep 600 >/dev/null 2>&1 & recorder=$!
  sleep 0.5
  load "${args[@]}"
  kill -INT "$recorder"; wait "$recorder"
  echo "== the engine process's hottest functions, self (perf)"
  perf report -i "$work/perf.data" --no-children --sort dso,symbol -g none --percent-limit 1 --stdio 2>/dev/null |
    grep '%' | grep -v '^#' | head -30
  echo "== the engine process's time by system call, with what the kernel does in it (perf, children)"
  perf report -i "$work/perf.data" --children --sort symbol -g none --percent-limit 0.5 --stdio 2>/dev/null |
    grep -E '__x64_sys_|schedule$|ret_from_fork|\[\.\] ' | head -30
  exit 0
fi

echo "# $(date -u +%FT%TZ) $method, $rounds rounds; loadavg at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "# nproc $(nproc); the CPU figures: cpu_PROCESS in s/GiB (download), µs per connection or round trip"
for round in $(seq "$rounds"); do
  for path in $(rotate "$round" $tcpPaths); do
    run "$round" download "$path" download --bytes=$((mib << 20)) ${tcpPath[$path]}
  done
  for path in $(rotate "$round" $tcpPaths); do
    run "$round" requests "$path" requests --count="$requests" ${tcpPath[$path]}
  done
  for size in 64 1200; do
    for path in $(rotate "$round" $udpPaths); do
      run "$round" "udp$size" "$path" udp --size=$size --count="$udpCount" ${udpPath[$path]}
    done
  done
  echo "# after round $round: loadavg $(cut -d' ' -f1-3 /proc/loadavg)"
done

# Medians and spreads. field WORK PATH KEY: the values of KEY over the rounds.
field() { awk -v w="$1" -v p="$2" -v k="$3" '$2 == w && $3 == p { for (i = 4; i <= NF; i++) { split($i, kv, "=");
  if (kv[1] == k) print kv[2] } }' "$results" | sort -g; }
median() { awk '{ v[NR] = $1 } END { if (NR == 0) print "NA"; else if (NR % 2) print v[(NR + 1) / 2];
  else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s-%s", lo, hi }'; }
show() {  # show WORK PATH KEY: "median (min-max)"
  local values; values=$(field "$1" "$2" "$3")
  printf '%s (%s)' "$(echo "$values" | median)" "$(echo "$values" | spread)"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "NA" }'; }
verdict() { awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = op == ">=" ? v >= t : v <= t; print ok ? "met" : "MISSED" }'; }

echo
echo "== medians over $rounds rounds (min-max); loadavg at end: $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in download requests; do
  key=MBps; [ $kind = requests ] && key=rps
  for path in $tcpPaths; do
    printf '%-9s %-13s %s %s' $kind $path $key "$(show $kind $path $key)"
    [ $kind = requests ] && printf '  p50_ms %s  p99_ms %s' "$(show $kind $path p50_ms)" "$(show $kind $path p99_ms)"
    for process in engine user privoxy ss; do printf '  %s %s' $process "$(field $kind $path cpu_$process | median)"; done
    echo
  done
done
for size in 64 1200; do
  for path in $udpPaths; do
    printf '%-9s %-13s rtps %s  p50_us %s  p99_us %s' udp$size $path "$(show udp$size $path rtps)" \
      "$(show udp$size $path p50_us)" "$(show udp$size $path p99_us)"
    for process in engine user ss; do printf '  %s %s' $process "$(field udp$size $path cpu_$process | median)"; done
    echo
  done
done

# Per round: KEY of path A over KEY of path B, both measured in that round.
roundRatios() {  # roundRatios KIND A B KEY
  awk -v w="$1" -v a="$2" -v b="$3" -v k="$4" '$2 == w && ($3 == a || $3 == b) { for (i = 4; i <= NF; i++) {
    split($i, kv, "="); if (kv[1] == k) v[$1, $3] = kv[2] } rounds[$1] = 1 }
    END { for (r in rounds) if (v[r, b] > 0 && v[r, a] != "") printf "%.3f\n", v[r, a] / v[r, b] }' "$results" | sort -g
}
udpAdded() {  # udpAdded SIZE PATH OTHER: the median round trip p50 of PATH less OTHER's, in ms
  awk -v m="$(field udp$1 "$2" p50_us | median)" -v o="$(field udp$1 "$3" p50_us | median)" \
    'BEGIN { printf "%.3f", (m - o) / 1000 }'
}
echo
echo "== targets (medians; in brackets the median and spread of the same ratio taken round by round)"
for kind in download requests; do
  key=MBps label="bulk download"; [ $kind = requests ] && key=rps label="short connections"
  m=$(field $kind machine $key | median); s=$(field $kind socks $key | median); r=$(ratio "$m" "$s")
  perRound=$(roundRatios $kind machine socks $key)
  echo "$label, whole-machine / SOCKS: $r [$(echo "$perRound" | median) ($(echo "$perRound" | spread))]" \
    "(target >= 0.90: $(verdict "$r" ">=" 0.90))"
done
for size in 64 1200; do
  added=$(udpAdded $size machine associate)
  echo "UDP $size B round trip p50, whole-machine less UDP ASSOCIATE: $added ms (target <= 0.3 ms:" \
    "$(verdict "$added" "<=" 0.3)); less direct: $(udpAdded $size machine direct) ms"
done
if [ -n "$socksRelay" ]; then
  perRound=$(roundRatios requests machine-socks socks rps)
  echo "with the user side in a process of its own: bulk download / SOCKS" \
    "$(ratio "$(field download machine-socks MBps | median)" "$(field download socks MBps | median)"); short" \
    "connections / SOCKS $(ratio "$(field requests machine-socks rps | median)" "$(field requests socks rps | median)")" \
    "[$(echo "$perRound" | median) ($(echo "$perRound" | spread))]; UDP p50 less ASSOCIATE: 64 B" \
    "$(udpAdded 64 machine-socks associate) ms, 1200 B $(udpAdded 1200 machine-socks associate) ms"
fi
[ "$failed" -eq 0 ] || { echo "some runs failed (see above)"; exit 1; }
