#!/bin/sh
# Runs a test program in a network namespace of its own: loopback up, ICMP datagram sockets
# allowed for every group, and 10.77.0.0/24 on a veth pair whose far end has no address, so
# 10.77.0.2 never answers (packets go out and vanish). Nothing outside the namespace is touched.
# Exit 77 (a skip for CTest) where namespaces cannot be made.
if ! unshare --net true 2>/dev/null; then
  echo "in_namespace.sh: network namespaces cannot be made here" >&2
  exit 77
fi
exec unshare --net sh -c '
  ip link set lo up &&
  sysctl -qw net.ipv4.ping_group_range="0 2147483647" &&
  ip link add qv0 type veth peer name qv1 &&
  ip link set qv0 up && ip link set qv1 up &&
  ip addr add 10.77.0.1/24 dev qv0 || exit 77
  QUORVEX_TEST_SILENT_ADDRESS=10.77.0.2 exec "$@"' sh "$@"
