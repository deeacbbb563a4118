#!/usr/bin/env bash
# Whole-machine mode end to end, in network namespaces made here (nothing outside them is
# touched): "machine" has its default route into "internet", which holds a web server on
# 10.200.9.9; "server" runs Debian's ss-server, reached from the machine through
# "internet" too. With quorvex-netd, the engine (quorvex-cli tunnel) and the user side
# (quorvex-machine-tunnel) running in the machine, unprivileged except the helper:
# - a user not allowed and a request with a bad field are refused, nothing changes;
# - plain curl (no proxy) reaches the web server by way of ss-server (its log shows the
#   server's address), and so do HTTPS, a query to a real DNS server at a fixed address, a
#   program started before the mode and a UDP round trip to port 53 of a fixed address;
#   each request is one connection at ss-server (the engine's own does not loop); IPv6 is
#   refused at once;
# - after the user side ends, after kill -9 of the user side, and after kill -9 of the
#   helper and its restart, ip link/rule/route and the nft ruleset read as before;
# - the local network (the router's address) is reached directly, and through the tunnel
#   with that setting off; DNS to the router's resolver then still gets the tunnel's
#   resolver (a query to the router's address would find nothing through the tunnel);
# - with the kill switch, kill -9 of the user side leaves the machine blocked until a
#   restore request;
# - after a change of the default route to a second link, new connections still go
#   through the tunnel;
# - with the engine and the mode in one process (quorvex-cli tunnel --whole-machine), each
#   request still makes one connection at ss-server, and the network is given back after.
# usage: whole_machine_netns.sh BUILD_OUT_FOLDER      Exit 77 (skip) without root or nft.
set -uo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/whole_machine_world.sh"
user_starts=0
start_user_side() {  # start_user_side [OPTION...]  (a log of its own: an earlier one says "on" already)
  user_starts=$((user_starts + 1))
  local log="$work/user.$user_starts.log"
  "${asuser[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-machine-tunnel" --socks-port "$socks" \
    --server 10.200.2.2:8388 "$@" >"$log" 2>&1 &
  userside=$!
  pids+=($userside)
  wait_for "$log" "whole-machine mode on" || { fail "the user side did not start"; cat "$log"; }
}
request() {  # request LINE: one raw line to the helper, as root; prints the answer
  "${inm[@]}" python3 -c 'import socket,sys
s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.argv[2].encode()+b"\n"); print(s.recv(300).decode().strip())' \
    "$work/netd.sock" "$1"
}

snapshot before
[ "$(fetch direct-before)" = "10.200.1.2" ] || fail "the machine does not reach the web server directly before the test"
[ "$(udp_round_trip udp-direct-before)" = "10.200.1.2" ] || fail "no direct UDP round trip before the test"
[ "$(fetch_https https-direct-before)" = "10.200.1.2" ] || fail "the machine does not reach the TLS web server directly"
[ "$(dns_query dns-direct-before)" = "10.200.1.2" ] || fail "the machine does not reach the DNS server directly"

start_helper
# Refusals: nothing may change.
answer=$(ip netns exec "$M" setpriv --reuid=65533 --regid=65533 --clear-groups \
  env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-machine-tunnel" --restore 2>&1)
echo "$answer" | grep -q "not allowed" || fail "a user not allowed was not refused: $answer"
answer=$(request "up port=0 server=10.200.2.2:8388")
[ "$answer" = "error port must be a number from 1 to 65535" ] || fail "port 0 not refused: $answer"
answer=$(request "up port=4000 server=10.200.2.2:8388 tun=$(printf 'a%.0s' $(seq 100))")
echo "$answer" | grep -q "^error tun must be an interface name" || fail "a long interface name not refused: $answer"
answer=$(request "block lan=1 allow=service.example:443")
[ "$answer" = "error allow must be a unicast IPv4 address and a port from 1 to 65535" ] ||
  fail "a kill switch letting out a name was not refused: $answer"
same_as_before refused

# The engine, as the user.
"${asuser[@]}" "$out/quorvex-cli" tunnel --server 10.200.2.2:8388 --method aes-256-cfb --password-file "$work/pw" \
  >"$work/engine.log" 2>&1 &
engine=$!
pids+=($engine)
wait_for "$work/engine.log" "socks port" || fail "the engine did not start"
socks=$(grep -m1 "socks port" "$work/engine.log" | awk '{print $3}')

# A program started before the mode is switched on; it connects once the mode is on. (The
# system's python: one installed under root's home cannot be run by the unprivileged user.)
"${asuser[@]}" /usr/bin/python3 -c 'import os, sys, time, urllib.request, urllib.error
for _ in range(100):
    if os.path.exists(sys.argv[1]): break
    time.sleep(0.05)
try:
    urllib.request.urlopen("http://10.200.9.9:8080/started-before", timeout=5)
except urllib.error.HTTPError:
    pass' "$work/go" >/dev/null 2>&1 &
early=$!
pids+=($early)
start_user_side
touch "$work/go"
wait "$early"
seen=$(grep "GET /started-before " "$work/web.log" | awk '{print $1}' | sed 's/^::ffff://' | head -1)
[ "$seen" = "10.200.2.2" ] || fail "a program started before the mode did not go by way of ss-server (saw '$seen')"
seen=$(fetch through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "curl without proxy did not go by way of ss-server (web server saw '$seen')"
seen=$(fetch_https https-through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "HTTPS did not go by way of ss-server (TLS web server saw '$seen')"
seen=$(dns_query dns-through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "a query to a fixed DNS server did not go by way of ss-server (it saw '$seen')"
# Each request is one connection of the engine at ss-server: its own connection is not
# captured again (that would loop, or arrive more than once).
before_count=$(server_connections)
for n in 1 2 3; do
  [ "$(fetch "counted-$n")" = "10.200.2.2" ] || fail "counted request $n did not go by way of ss-server"
done
arrived=$(( $(server_connections) - before_count ))
[ "$arrived" -eq 3 ] || fail "3 requests made $arrived connections at ss-server"
# The router's own address is on the machine's local network: left out by default.
seen=$(fetch lan-direct 10.200.1.1)
[ "$seen" = "10.200.1.2" ] || fail "the local network was not reached directly (web server saw '$seen')"
seen=$(udp_round_trip udp-through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "a UDP round trip to the resolver port did not go by way of ss-server (echo saw '$seen')"
start=$(date +%s%N)
"${inm[@]}" curl -s -m 5 -o /dev/null "http://[fd00:200:1::1]:8080/ipv6" && fail "an IPv6 connection went through"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 1000 ] || fail "the IPv6 connection took ${elapsed} ms to fail"
grep -q "GET /ipv6 " "$work/web.log" && fail "an IPv6 request arrived directly"
kill -TERM "$userside"; wait "$userside" 2>/dev/null
same_as_before after-stop "after the user side ended"
[ "$(fetch direct-after-stop)" = "10.200.1.2" ] || fail "not direct again after the user side ended"

start_user_side
kill -9 "$userside"; wait "$userside" 2>/dev/null
same_as_before after-user-kill "after kill -9 of the user side"

start_user_side
kill -9 "$helper"; wait "$helper" 2>/dev/null
kill -9 "$userside"; wait "$userside" 2>/dev/null
start_helper
same_as_before after-helper-kill "after kill -9 of the helper and its restart"

# Without the local network setting, the router's address goes through the tunnel too.
start_user_side --no-lan --tunnel-dns 10.200.9.10
seen=$(fetch lan-through-tunnel 10.200.1.1)
[ "$seen" = "10.200.2.2" ] || fail "with the local network not allowed it was reached directly (saw '$seen')"
seen=$(dns_query lan-dns-no-lan 10.200.1.1)
[ "$seen" = "10.200.2.2" ] || fail "with the local network not allowed, the router's DNS did not get the tunnel's resolver (saw '$seen')"
grep -q "lan-dns-no-lan" "$work/lan-dns.log" && fail "a query reached the router's resolver"
kill -TERM "$userside"; wait "$userside" 2>/dev/null

start_user_side --block-when-down
seen=$(fetch through-tunnel-with-block)
[ "$seen" = "10.200.2.2" ] || fail "with the kill switch on, curl did not go by way of ss-server (saw '$seen')"
seen=$(udp_round_trip udp-through-tunnel-with-block)
[ "$seen" = "10.200.2.2" ] || fail "with the kill switch on, UDP did not go by way of ss-server (saw '$seen')"
kill -9 "$userside"; wait "$userside" 2>/dev/null
for _ in $(seq 30); do [ "$(request status)" = "ok mode=off block=1" ] && break; sleep 0.1; done
[ -z "$(fetch while-blocked)" ] || fail "a request left the machine while the kill switch held"
[ -z "$(udp_round_trip udp-while-blocked)" ] || fail "a datagram left the machine while the kill switch held"
grep -q "udp-while-blocked" "$work/udp.log" && fail "a datagram arrived while the kill switch held"
answer=$(request "status")
[ "$answer" = "ok mode=off block=1" ] || fail "the helper does not report the block: $answer"
"${asuser[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-machine-tunnel" --restore >/dev/null ||
  fail "restore was refused"
same_as_before after-restore "after restore"

# A kill switch left by a killed client gives way when the user connects again without it.
start_user_side --block-when-down
kill -9 "$userside"; wait "$userside" 2>/dev/null
start_user_side
seen=$(fetch after-block-reconnect)
[ "$seen" = "10.200.2.2" ] || fail "after connecting again, curl did not go by way of ss-server (saw '$seen')"
kill -TERM "$userside"; wait "$userside" 2>/dev/null
same_as_before after-block-reconnect "after connecting again without the kill switch"
[ "$(fetch direct-after-restore)" = "10.200.1.2" ] || fail "not direct again after restore"
[ "$(udp_round_trip udp-direct-after-restore)" = "10.200.1.2" ] || fail "UDP not direct again after restore"

# A destination the engine's suspicious-address registry reports leaves directly: a client
# (here a script on the helper's socket) switches the mode on and asks for the bypass.
answers=$("${inm[@]}" python3 -c 'import socket, subprocess, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])
def ask(line):
    s.sendall(line.encode() + b"\n"); return s.recv(300).decode().strip()
print(ask("up port=9 server=10.200.2.2:8388"), ask("bypass addr=10.200.9.9"))
subprocess.run(["curl", "-s", "-m", "5", "-o", "/dev/null", "http://10.200.9.9:8080/bypassed"])' "$work/netd.sock")
[ "$answers" = "ok tun=quorvex0 ok" ] || fail "the helper did not take the bypass: $answers"
seen=$(grep "GET /bypassed " "$work/web.log" | awk '{print $1}' | sed 's/^::ffff://' | head -1)
[ "$seen" = "10.200.1.2" ] || fail "a bypassed destination was not reached directly (saw '$seen')"
same_as_before after-bypass "after the bypassing client ended"

# A change of network: a second link into the internet becomes the default route and the
# first one goes away. New connections keep going through the tunnel (the server is left
# out by its address, whatever the route), and the local networks left out follow.
start_user_side
ip link add m1 netns "$M" type veth peer name i2 netns "$I"
ip -n "$M" link set m1 addrgenmode none
ip -n "$M" addr add 10.200.4.2/24 dev m1
ip -n "$I" addr add 10.200.4.1/24 dev i2
ip -n "$M" link set m1 up; ip -n "$I" link set i2 up
ip -n "$M" route replace default via 10.200.4.1 dev m1
ip -n "$M" addr flush dev m0
# (The set is read into a variable first: with pipefail, grep -q ending early would make
# nft's broken pipe a failure.)
for _ in $(seq 50); do
  lan=$("${inm[@]}" nft list set inet quorvex lan4)
  [[ $lan == *10.200.4.0/24* && $lan != *10.200.1.0/24* ]] && break
  sleep 0.1
done
[[ $lan == *10.200.4.0/24* ]] || fail "the new local network was not left out"
[[ $lan == *10.200.1.0/24* ]] && fail "the old local network is still left out"
seen=$(fetch after-network-change)
[ "$seen" = "10.200.2.2" ] || fail "after the network change curl did not go by way of ss-server (saw '$seen')"
seen=$(udp_round_trip udp-after-network-change)
[ "$seen" = "10.200.2.2" ] || fail "after the network change UDP did not go by way of ss-server (saw '$seen')"
kill -TERM "$userside"; wait "$userside" 2>/dev/null
# The network on the second link without the mode is what must come back below.
for _ in $(seq 30); do [[ $("${inm[@]}" nft list tables) == *quorvex* ]] || break; sleep 0.1; done
snapshot before

# The engine and the mode in one process: each redirected connection goes to the engine
# directly, still one connection at ss-server, and the network is given back at the end.
kill -TERM "$engine"; wait "$engine" 2>/dev/null
"${asuser[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-cli" tunnel --server 10.200.2.2:8388 \
  --method aes-256-cfb --password-file "$work/pw" --whole-machine >"$work/engine-machine.log" 2>&1 &
engine=$!
pids+=($engine)
wait_for "$work/engine-machine.log" "whole-machine mode on" || fail "quorvex-cli tunnel --whole-machine did not start"
before_count=$(server_connections)
for n in 1 2; do
  seen=$(fetch "in-process-$n")
  [ "$seen" = "10.200.2.2" ] || fail "with the engine in the same process, request $n did not go by way of ss-server (saw '$seen')"
done
arrived=$(( $(server_connections) - before_count ))
[ "$arrived" -eq 2 ] || fail "with the engine in the same process, 2 requests made $arrived connections at ss-server"
seen=$(udp_round_trip udp-in-process)
[ "$seen" = "10.200.2.2" ] || fail "with the engine in the same process, UDP did not go by way of ss-server (saw '$seen')"
kill -TERM "$engine"; wait "$engine" 2>/dev/null
grep -q "^stopped" "$work/engine-machine.log" || fail "quorvex-cli tunnel --whole-machine did not stop cleanly"
same_as_before after-in-process "after quorvex-cli tunnel --whole-machine ended"

if [ "$failures" -gt 0 ]; then
  echo "--- helper logs"; cat "$work"/netd.*.log; echo "--- user side logs"; cat "$work"/user.*.log; echo "--- web log"; cat "$work/web.log"; echo "--- UDP echo log"; cat "$work/udp.log"
  exit 1
fi
echo "whole-machine mode: all checks passed"
