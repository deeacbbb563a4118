# Sourced by the whole-machine end-to-end scripts: the network namespaces and their peers,
# made here and removed at exit (nothing outside them is touched). "machine" (M) has its
# default route into "internet" (I), which holds a web server on 10.200.9.9:8080 (log
# "$work/web.log") and with TLS on 10.200.9.9:8443 ("$work/https.log"), a UDP echo service on
# 10.200.9.9:53 ("$work/udp.log") and a DNS server (dnsmasq) on 10.200.9.10:53 answering
# every name under probe.test ("$work/dns.log"); the router (10.200.1.1, I's address on the
# machine's local network) is the local network's resolver: a dnsmasq answering every name
# under probe.test with 10.200.1.53 ("$work/lan-dns.log"); "server" (S)
# runs Debian's ss-server on 10.200.2.2:8388 (aes-256-cfb, "wm-secret"), reached from the
# machine through "internet" too, so the web server's log shows whether a request came
# from the machine (10.200.1.2) or by way of ss-server (10.200.2.2).
# Before sourcing: nothing. After: $work, $M/$I/$S, inm and asuser (command prefixes),
# pids (killed at exit), ssserver (its pid), fail/failures, wait_for, snapshot,
# same_as_before, fetch, fetch_https, dns_query, udp_round_trip, server_connections, start_helper (quorvex-netd from $out, allowing $user; socket
# "$work/netd.sock"). Exits 77 (skip) without root, nft or a TUN device.
[ "$(id -u)" -eq 0 ] || { echo "skip: needs root (network namespaces)"; exit 77; }
for tool in nft ip ss-server curl python3 /usr/bin/python3 setpriv dnsmasq openssl; do
  command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
[ -e /dev/net/tun ] || { echo "skip: no /dev/net/tun"; exit 77; }

id=$$
M=qvm-$id I=qvi-$id S=qvs-$id
work=$(mktemp -d /tmp/quorvex-wm-XXXXXX)
chmod 755 "$work"
pids=()
failures=0
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  ip netns del "$M" 2>/dev/null; ip netns del "$I" 2>/dev/null; ip netns del "$S" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Command prefixes (arrays, not functions: a background function would be a subshell whose
# pid is not the program's).
inm=(ip netns exec "$M")
# The unprivileged user of the machine (the user side and the engine run as this user).
user=65534
asuser=(ip netns exec "$M" setpriv --reuid=$user --regid=$user --clear-groups)

ip netns add "$M" && ip netns add "$I" && ip netns add "$S" || { echo "skip: ip netns add failed"; exit 77; }
for ns in "$M" "$I" "$S"; do ip -n "$ns" link set lo up; done
ip link add m0 netns "$M" type veth peer name i0 netns "$I"
ip link add s0 netns "$S" type veth peer name i1 netns "$I"
ip -n "$M" link set m0 addrgenmode none
ip -n "$M" addr add 10.200.1.2/24 dev m0
ip -n "$M" addr add fd00:200:1::2/64 dev m0 nodad
ip -n "$I" addr add 10.200.1.1/24 dev i0
ip -n "$I" addr add fd00:200:1::1/64 dev i0 nodad
ip -n "$S" addr add 10.200.2.2/24 dev s0
ip -n "$I" addr add 10.200.2.1/24 dev i1
ip -n "$I" addr add 10.200.9.9/32 dev lo
ip -n "$I" addr add 10.200.9.10/32 dev lo
for link in "$M m0" "$I i0" "$I i1" "$S s0"; do set -- $link; ip -n "$1" link set "$2" up; done
ip -n "$M" route add default via 10.200.1.1
ip -n "$S" route add default via 10.200.2.1
ip netns exec "$I" sysctl -qw net.ipv4.ip_forward=1

wait_for() {  # wait_for FILE TEXT: bounded (5 s)
  for _ in $(seq 50); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# The web server: one log line per request with the client's address.
ip netns exec "$I" python3 -u -m http.server 8080 --bind :: --directory "$work" >"$work/web.log" 2>&1 &
pids+=($!)
echo "page" >"$work/index.html"
# A UDP echo service on the DNS port: it logs each sender's address and the datagram.
ip netns exec "$I" python3 -u -c 'import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("10.200.9.9", 53)); print("echo ready")
while True:
    data, peer = s.recvfrom(2048); print(peer[0], data.decode(errors="replace")); s.sendto(data, peer)' >"$work/udp.log" 2>&1 &
pids+=($!)
wait_for "$work/udp.log" "echo ready" || fail "the UDP echo service did not start"
# The same site over TLS, with a certificate of its own for its address.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=10.200.9.9 \
  -addext subjectAltName=IP:10.200.9.9 -keyout "$work/web.key" -out "$work/web.pem" >/dev/null 2>&1
ip netns exec "$I" python3 -u -c 'import functools, http.server, ssl, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("10.200.9.9", 8443), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True); print("Serving HTTPS")
server.serve_forever()' "$work" "$work/web.pem" "$work/web.key" >"$work/https.log" 2>&1 &
pids+=($!)
chmod 644 "$work/web.pem"
# A real DNS server: every name under probe.test is 10.200.9.9; each query is logged with
# the address it came from.
ip netns exec "$I" dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --user=root \
  --bind-interfaces --listen-address=10.200.9.10 --address=/probe.test/10.200.9.9 --log-queries \
  --log-facility="$work/dns.log" --pid-file= &
pids+=($!)
# The router's resolver, as a home network hands it out: a local-network address.
ip netns exec "$I" dnsmasq --keep-in-foreground --conf-file=/dev/null --no-resolv --no-hosts --user=root \
  --bind-interfaces --listen-address=10.200.1.1 --address=/probe.test/10.200.1.53 --log-queries \
  --log-facility="$work/lan-dns.log" --pid-file= &
pids+=($!)
printf '{"server":"10.200.2.2","server_port":8388,"password":"wm-secret","method":"aes-256-cfb","timeout":60}' >"$work/ss.json"
ip netns exec "$S" ss-server -c "$work/ss.json" -u >/dev/null 2>&1 &
ssserver=$!
pids+=($ssserver)
wait_for "$work/web.log" "Serving HTTP" || fail "the web server did not start"
wait_for "$work/https.log" "Serving HTTPS" || fail "the TLS web server did not start"
wait_for "$work/dns.log" "started" || fail "the DNS server did not start"
wait_for "$work/lan-dns.log" "started" || fail "the router's DNS server did not start"
# New TCP connections arriving at ss-server, counted by the server namespace's firewall.
ip netns exec "$S" nft -f - <<'NFT'
table inet count {
  chain input { type filter hook input priority 0; policy accept; tcp dport 8388 ct state new counter; }
}
NFT
printf 'wm-secret' >"$work/pw"
chmod 644 "$work/pw"

snapshot() {
  { "${inm[@]}" ip -o link | sed 's/ qlen [0-9]*//'; "${inm[@]}" ip rule; "${inm[@]}" ip route show table all;
    "${inm[@]}" nft list ruleset; } >"$work/$1"
}
same_as_before() {  # the helper gives the network back as soon as it sees the client gone: wait for it (bounded)
  for _ in $(seq 30); do
    snapshot "$1"
    diff -u "$work/before" "$work/$1" >"$work/$1.diff" && return 0
    sleep 0.1
  done
  fail "$2: the network differs from before"
  cat "$work/$1.diff"
}
fetch() {  # fetch MARKER [HOST]: plain curl, no proxy; then the address the web server saw for it
  "${inm[@]}" env -u http_proxy -u HTTP_PROXY curl -s -m 5 -o /dev/null "http://${2:-10.200.9.9}:8080/$1" >/dev/null 2>&1
  sleep 0.1
  grep "GET /$1 " "$work/web.log" | awk '{print $1}' | sed 's/^::ffff://' | head -1
}
fetch_https() {  # fetch_https MARKER: as fetch, over TLS on port 8443
  "${inm[@]}" curl -s -m 5 --cacert "$work/web.pem" -o /dev/null "https://10.200.9.9:8443/$1" >/dev/null 2>&1
  sleep 0.1
  grep "GET /$1 " "$work/https.log" | awk '{print $1}' | head -1
}
dns_query() {  # dns_query MARKER [SERVER [tcp]]: an A query for MARKER.probe.test to SERVER (10.200.9.10)
  # over UDP (or TCP); once the internet's DNS server answered it, the address that server saw
  "${inm[@]}" python3 -c 'import socket, struct, sys
name = b"".join(bytes([len(p)]) + p.encode() for p in (sys.argv[1] + ".probe.test").split(".")) + b"\0"
query = struct.pack(">HHHHHH", 0x7175, 0x0100, 1, 0, 0, 0) + name + struct.pack(">HH", 1, 1)
tcp = sys.argv[3] == "tcp"
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM if tcp else socket.SOCK_DGRAM); s.settimeout(3)
try:
    if tcp:
        s.connect((sys.argv[2], 53)); s.sendall(struct.pack(">H", len(query)) + query)
        answer = b""
        while len(answer) < 2 or len(answer) < 2 + struct.unpack(">H", answer[:2])[0]:
            more = s.recv(512)
            if not more: break
            answer += more
        answer = answer[2:]
    else:
        s.sendto(query, (sys.argv[2], 53))
        answer, peer = s.recvfrom(512)
        if peer != (sys.argv[2], 53): sys.exit(1)
except OSError:
    sys.exit(1)
# The answer comes as from the address asked; only the internet'"'"'s server names 10.200.9.9.
sys.exit(0 if answer[:2] == query[:2] and answer.endswith(socket.inet_aton("10.200.9.9")) else 1)' \
    "$1" "${2:-10.200.9.10}" "${3:-udp}" || return
  grep "query\[A\] $1.probe.test from" "$work/dns.log" | awk '{print $NF}' | head -1
}
server_connections() {  # how many TCP connections have arrived at ss-server so far
  ip netns exec "$S" nft list chain inet count input | grep -o 'packets [0-9]*' | awk '{print $2}'
}
helper_starts=0
udp_round_trip() {  # udp_round_trip MARKER: prints the address the echo service saw, once the reply came
  "${inm[@]}" python3 -c 'import socket,sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(3)
try:
    s.sendto(sys.argv[1].encode(), ("10.200.9.9", 53))
    data, _ = s.recvfrom(2048)
except OSError:
    sys.exit(1)
sys.exit(0 if data == sys.argv[1].encode() else 1)' "$1" || return
  grep " $1\$" "$work/udp.log" | awk '{print $1}' | head -1
}
start_helper() {  # it listens once it has removed what an earlier run left
  helper_starts=$((helper_starts + 1))
  "${inm[@]}" env QUORVEX_NETD_SOCKET="$work/netd.sock" "$out/quorvex-netd" --allow-uid $user \
    >"$work/netd.$helper_starts.log" 2>&1 &
  helper=$!
  pids+=($helper)
  wait_for "$work/netd.$helper_starts.log" "listening" || fail "the helper did not start"
}
