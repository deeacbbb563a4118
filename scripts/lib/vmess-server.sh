# Sourced by the demo and benchmark scripts: start_vmess_server DIR starts Debian's v2ray as
# a VMess server on a free 127.0.0.1 port (WebSocket at /vmess, the transport the demo
# service's VMess entries name) admitting one new user id, with its configuration and log
# in DIR. Sets vmess_port, vmess_id and vmess_pid; the caller stops it by that pid.
start_vmess_server() {
  local dir=$1
  vmess_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  vmess_id=$(cat /proc/sys/kernel/random/uuid)
  cat > "$dir/v2ray-server.json" <<JSON
{"log":{"loglevel":"none"},
 "inbounds":[{"listen":"127.0.0.1","port":$vmess_port,"protocol":"vmess",
   "settings":{"clients":[{"id":"$vmess_id","alterId":0}]},
   "streamSettings":{"network":"ws","wsSettings":{"path":"/vmess"}}}],
 "outbounds":[{"protocol":"freedom"}]}
JSON
  v2ray -config "$dir/v2ray-server.json" >"$dir/v2ray-server.log" 2>&1 &
  vmess_pid=$!
}
