#!/usr/bin/env bash
# quorvex-cli connect --whole-machine end to end, in the namespaces of whole_machine_world.sh:
# the demo subscription service runs inside the machine on loopback (which the mode leaves
# out) and hands out the ss-server of the "server" namespace; quorvex-netd runs as root in
# the machine, the client as an unprivileged user. Shown:
# - connected, plain curl and a UDP round trip go by way of ss-server; status names the
#   mode and the traffic; the desktop proxy is left exactly as the user had it; a
#   destination of hundreds of UDP flows (suspicious to the engine) leaves directly;
# - DNS to the router's resolver (a local-network address), from a program and from a
#   caching resolver on the machine's loopback, over UDP and TCP, is answered by the tunnel's resolver
#   (--tunnel-dns, the internet's DNS server) by way of ss-server, as from the address asked;
#   nothing arrives at the router's resolver;
# - a disconnect (SIGTERM) gives the network back: ip link/rule/route and nft read as before;
# - with --block-when-down, kill -9 of the client leaves nothing getting out until
#   quorvex-cli restore-proxy, which gives the network back;
# - with --block-when-down, nothing reaches the internet namespace (web, TLS web and DNS
#   server logs) from the connect on: while connecting to a server that does not answer,
#   after that connect failed (status says the block holds, a disconnect lifts it), and
#   while connected with ss-server stopped.
# usage: cli_whole_machine_netns.sh BUILD_OUT_FOLDER      Exit 77 (skip) without root or nft.
set -uo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in openssl gsettings privoxy; do
  command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
source "$here/whole_machine_world.sh"
source "$here/../../scripts/lib/throwaway-ca.sh"

# The client's installation folder, the user's own (it keeps local.cfg and its records there).
app="$work/app"
mkdir -p "$app" "$work/home" "$work/config"
for file in quorvex-cli liblinks.so libsysproxy.so libsysproxy-stop.so bak.pac; do cp "$out/$file" "$app/"; done
make_throwaway_ca "$work"
chmod 644 "$work/ca.pem"
chown -R $user:$user "$app" "$work/home" "$work/config"

"${inm[@]}" "$out/quorvex-demo-service" --cert "$work/server.pem" --key "$work/server.key" --port-file "$work/port" \
  --ss-server "10.200.2.2:8388:aes-256-cfb:wm-secret" >"$work/service.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || { fail "the demo service did not start"; cat "$work/service.log"; exit 1; }
client_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/config"
  GSETTINGS_BACKEND=keyfile QUORVEX_CA_BUNDLE="$work/ca.pem"
  QUORVEX_BOOTSTRAP_URL="https://127.0.0.1:$(cat "$work/port")/update/main.dat"
  QUORVEX_HTTP_PROXY_PORT=18810 QUORVEX_NETD_SOCKET="$work/netd.sock")
cli=("${asuser[@]}" "${client_env[@]}" "$app/quorvex-cli")

# A caching resolver on the machine's loopback (as systemd-resolved) whose upstream is the
# router's resolver.
"${inm[@]}" dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --user=root \
  --bind-interfaces --listen-address=127.0.0.1 --server=10.200.1.1 --cache-size=0 --log-queries \
  --log-facility="$work/cache-dns.log" --pid-file= &
pids+=($!)
wait_for "$work/cache-dns.log" "started" || fail "the machine's caching resolver did not start"

snapshot before
start_helper
printf 'demo-premium-1\n' >"$work/password"
chmod 644 "$work/password"
"${cli[@]}" signin premium@demo.quorvex.test --password-file "$work/password" >"$work/signin.log" 2>&1 ||
  { fail "sign-in failed"; cat "$work/signin.log"; }
# The user's own desktop proxy, to be found untouched.
"${asuser[@]}" "${client_env[@]}" gsettings set org.gnome.system.proxy mode manual
"${asuser[@]}" "${client_env[@]}" gsettings set org.gnome.system.proxy.http host proxy.corp.example
desktop() { "${asuser[@]}" "${client_env[@]}" gsettings list-recursively org.gnome.system.proxy | sort; }
desktop >"$work/desktop.before"

connects=0
connect() {  # connect [OPTION...]: quorvex-cli connect 101 in the background, until "connected"
  connects=$((connects + 1))
  log="$work/connect.$connects.log"
  "${cli[@]}" connect 101 "$@" >"$log" 2>&1 &
  client=$!
  pids+=($client)
  for _ in $(seq 300); do grep -q "^connected\|^disconnected" "$log" && break; kill -0 $client 2>/dev/null || break; sleep 0.05; done
  grep -q "^connected" "$log" || { fail "quorvex-cli connect $* did not connect"; cat "$log"; }
}

connect --whole-machine --tunnel-dns=10.200.9.10
grep -q "Whole-machine mode (every program)" "$log" || fail "connect does not name the mode"
# DNS to the router would leave beside the tunnel; the tunnel's resolver answers it instead.
seen=$(dns_query lan-dns-udp 10.200.1.1)
[ "$seen" = "10.200.2.2" ] || fail "a UDP query to the router's resolver was not answered through the tunnel (saw '$seen')"
seen=$(dns_query lan-dns-cached 127.0.0.1)
[ "$seen" = "10.200.2.2" ] || fail "a caching resolver's query to the router was not answered through the tunnel (saw '$seen')"
seen=$(dns_query lan-dns-tcp 10.200.1.1 tcp)
[ "$seen" = "10.200.2.2" ] || fail "a TCP query to the router's resolver was not answered through the tunnel (saw '$seen')"
grep -q "lan-dns" "$work/lan-dns.log" && fail "a query reached the router's resolver in whole-machine mode"
seen=$(fetch cli-through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "curl without proxy did not go by way of ss-server (web server saw '$seen')"
seen=$(udp_round_trip cli-udp-through-tunnel)
[ "$seen" = "10.200.2.2" ] || fail "a UDP round trip did not go by way of ss-server (echo saw '$seen')"
status=$("${cli[@]}" status 2>&1)
echo "$status" | grep -q "connected, ss server 101, Whole-machine mode (every program)" || fail "status: $status"
echo "$status" | grep -q "kill switch:   off" || fail "status does not say the kill switch is off: $status"
# The traffic, as the connected client writes it into its record every few seconds.
for _ in $(seq 50); do status=$("${cli[@]}" status 2>&1); [[ $status == *"traffic:       up "* ]] && break; sleep 0.1; done
[[ $status == *"traffic:       up "* ]] || fail "status does not show the traffic: $status"
# On a desktop whose proxy settings we do not manage, the mode needs no proxy setting either.
status=$("${asuser[@]}" "${client_env[@]}" XDG_CURRENT_DESKTOP=XFCE "$app/quorvex-cli" status 2>&1)
[[ $status == *"not managed by Quorvex"* && $status != *"set your programs' proxy"* ]] ||
  fail "status on an unmanaged desktop asks for a proxy setting in whole-machine mode: $status"
desktop >"$work/desktop.during"
diff -u "$work/desktop.before" "$work/desktop.during" || fail "the desktop proxy was changed in whole-machine mode"
# Hundreds of UDP flows to one destination make it suspicious to the engine's UDP gateway;
# from then on that destination leaves through the physical network, not the tunnel.
"${inm[@]}" python3 -c 'import socket
flows = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(320)]
for flow in flows:
    flow.sendto(b"many-flows", ("10.200.9.9", 53))' || fail "the UDP flows could not be sent"
for n in $(seq 30); do
  seen=$(fetch "after-many-flows-$n")
  [ "$seen" = "10.200.1.2" ] && break
done
[ "$seen" = "10.200.1.2" ] || fail "a destination the engine found suspicious still went through the tunnel (saw '$seen')"
kill -TERM $client; wait $client 2>/dev/null
grep -q "^disconnected" "$log" || { fail "the client did not disconnect"; cat "$log"; }
same_as_before after-disconnect "after quorvex-cli disconnected"
[ "$(fetch cli-direct-after)" = "10.200.1.2" ] || fail "not direct again after the disconnect"

connect --whole-machine --block-when-down
"${cli[@]}" status 2>&1 | grep -q "kill switch:   on" || fail "status does not say the kill switch holds"
kill -9 $client; wait $client 2>/dev/null
[ -z "$(fetch cli-while-blocked)" ] || fail "a request left the machine after kill -9 with the kill switch on"
restore=$("${cli[@]}" restore-proxy 2>&1) || fail "restore-proxy failed: $restore"
echo "$restore" | grep -q "network is given back" || fail "restore-proxy did not give the network back: $restore"
same_as_before after-restore "after quorvex-cli restore-proxy"
[ "$(fetch cli-direct-after-restore)" = "10.200.1.2" ] || fail "not direct again after restore-proxy"
desktop >"$work/desktop.after"
diff -u "$work/desktop.before" "$work/desktop.after" || fail "the desktop proxy differs after the test"

logged() {  # logged TEXT: whether any server of the internet namespace saw TEXT
  grep -q "$1" "$work/web.log" "$work/https.log" "$work/udp.log" "$work/dns.log"
}
arrivals() {  # the lines the servers of the internet namespace have logged so far
  cat "$work/web.log" "$work/https.log" "$work/udp.log" "$work/dns.log" | wc -l
}

# A server that does not answer: its namespace drops everything. The connect's reachability
# check takes its time-outs, and all the while programs of the machine try to get out.
ip netns exec "$S" nft -f - <<'NFT' || fail "the server's namespace could not be muted"
table inet mute {
  chain input { type filter hook input priority -400; policy drop; }
}
NFT
connects=$((connects + 1))
log="$work/connect.$connects.log"
arrived_before=$(arrivals)
"${cli[@]}" connect 101 --whole-machine --block-when-down >"$log" 2>&1 &
client=$!
pids+=($client)
wait_for "$log" "Connecting to" || fail "quorvex-cli connect did not start connecting"
# The block is the connect's first step; the probes start once it is there, or after a
# second anyway (the reachability check alone takes longer).
deadline=$(( $(date +%s%N) + 1000000000 ))
until "${inm[@]}" nft list table inet quorvex_block >/dev/null 2>&1; do
  [ "$(date +%s%N)" -lt "$deadline" ] || { fail "no kill switch while connecting"; break; }
  sleep 0.02
done
probes=0
for n in $(seq 30); do
  kill -0 $client 2>/dev/null || break
  fetch "while-connecting-$n" >/dev/null
  fetch_https "while-connecting-$n" >/dev/null
  dns_query "while-connecting-$n" >/dev/null
  probes=$((probes + 1))
done
if kill -0 $client 2>/dev/null; then
  fail "the connect to a server that does not answer did not end"
  kill -9 $client
fi
wait $client && fail "a connect to a server that does not answer succeeded"
[ "$probes" -gt 0 ] || fail "nothing tried to get out while connecting"
logged while-connecting && fail "a request reached the internet while connecting with the kill switch on"
grep -q "The kill switch holds" "$log" || fail "the failed connect does not say that the kill switch holds"
status=$("${cli[@]}" status 2>&1)
echo "$status" | grep -q "kill switch:   on, the tunnel is down" || fail "status does not show the held kill switch: $status"
fetch after-failed-connect >/dev/null
dns_query after-failed-connect >/dev/null
logged after-failed-connect && fail "a request reached the internet after the connect failed with the kill switch on"
[ "$(arrivals)" -eq "$arrived_before" ] || fail "the internet's servers logged something while the kill switch held"
ip netns exec "$S" nft delete table inet mute
lifted=$("${cli[@]}" disconnect 2>&1) || fail "disconnect failed: $lifted"
echo "$lifted" | grep -q "kill switch is lifted" || fail "disconnect did not lift the kill switch: $lifted"
same_as_before after-failed-connect "after the disconnect that lifted the kill switch"
[ "$(fetch cli-direct-after-lift)" = "10.200.1.2" ] || fail "not direct again after the kill switch was lifted"

# ss-server ends while connected with the kill switch: nothing gets out around the tunnel.
connect --whole-machine --block-when-down
[ "$(fetch cli-through-tunnel-with-block)" = "10.200.2.2" ] || fail "with the kill switch, curl did not go by way of ss-server"
kill -9 "$ssserver"; wait "$ssserver" 2>/dev/null
arrived_before=$(arrivals)
fetch server-stopped >/dev/null
fetch_https server-stopped >/dev/null
dns_query server-stopped >/dev/null
udp_round_trip server-stopped >/dev/null
logged server-stopped && fail "a request reached the internet around the tunnel while ss-server was stopped"
[ "$(arrivals)" -eq "$arrived_before" ] || fail "the internet's servers logged something while ss-server was stopped"
kill -TERM $client; wait $client 2>/dev/null
grep -q "^disconnected" "$log" || { fail "the client did not disconnect with ss-server stopped"; cat "$log"; }
same_as_before after-server-stopped "after the disconnect with ss-server stopped"

if [ "$failures" -gt 0 ]; then
  echo "--- connect logs"; cat "$work"/connect.*.log; echo "--- helper logs"; cat "$work"/netd.*.log
  echo "--- web log"; cat "$work/web.log"; echo "--- TLS web log"; cat "$work/https.log"
  echo "--- DNS log"; cat "$work/dns.log"; echo "--- router's DNS log"; cat "$work/lan-dns.log"
  exit 1
fi
echo "quorvex-cli whole-machine mode: all checks passed"
