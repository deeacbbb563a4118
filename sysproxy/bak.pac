// Quorvex automatic proxy configuration (Smart Mode).
//
// This machine, the local network and plain host names are reached directly; everything
// else goes through Quorvex's local HTTP proxy. The client rewrites the proxy address below
// when its proxy listens elsewhere.
//
// There is deliberately no "; DIRECT" fallback after the proxy: when the tunnel is down a
// browser would otherwise send the traffic around it, unprotected and without the user
// noticing. A page that does not load is the safer failure for a VPN.
//
// Host names are never resolved here (no dnsResolve, no isInNet on a name): a lookup from the
// PAC file would leak every visited name to the local resolver. Only address literals are
// compared with the local ranges.

var TUNNEL = "PROXY 127.0.0.1:1881";

function quorvexIPv4(host) {
  var parts = host.split(".");
  if (parts.length !== 4) return null;
  var value = 0;
  for (var i = 0; i < 4; i++) {
    if (!/^[0-9]{1,3}$/.test(parts[i])) return null;
    var octet = parseInt(parts[i], 10);
    if (octet > 255) return null;
    value = value * 256 + octet;
  }
  return value;
}

function quorvexInRange(address, base, bits) {
  var size = Math.pow(2, 32 - bits);
  return Math.floor(address / size) === Math.floor(base / size);
}

function quorvexLocalIPv4(address) {
  var ranges = [
    [0x7f000000, 8],   // 127.0.0.0/8 loopback
    [0xa9fe0000, 16],  // 169.254.0.0/16 link-local
    [0x0a000000, 8],   // 10.0.0.0/8
    [0xac100000, 12],  // 172.16.0.0/12
    [0xc0a80000, 16],  // 192.168.0.0/16
    [0x64400000, 10],  // 100.64.0.0/10 shared address space (carrier-grade NAT)
    [0x00000000, 32]   // 0.0.0.0, this host
  ];
  for (var i = 0; i < ranges.length; i++) {
    if (quorvexInRange(address, ranges[i][0], ranges[i][1])) return true;
  }
  return false;
}

function quorvexLocalIPv6(host) {
  var h = host.toLowerCase();
  if (h.charAt(0) === "[") h = h.substring(1, h.length - 1);
  if (h.indexOf(":") < 0) return false;
  if (h === "::1" || h === "::") return true;
  if (/^fe[89ab][0-9a-f]:/.test(h)) return true;    // fe80::/10 link-local
  if (/^f[cd][0-9a-f]{2}:/.test(h)) return true;     // fc00::/7 unique local
  var mapped = /^::ffff:([0-9.]+)$/.exec(h);          // IPv4-mapped addresses
  if (mapped) {
    var v4 = quorvexIPv4(mapped[1]);
    return v4 !== null && quorvexLocalIPv4(v4);
  }
  return false;
}

function FindProxyForURL(url, host) {
  var h = host.toLowerCase();
  if (h.length > 0 && h.charAt(h.length - 1) === ".") h = h.substring(0, h.length - 1);
  if (h.indexOf(".") < 0 && h.indexOf(":") < 0) return "DIRECT";  // plain host name
  if (h === "localhost" || /\.localhost$/.test(h)) return "DIRECT";
  if (/\.local$/.test(h)) return "DIRECT";  // multicast DNS names of the local network
  var v4 = quorvexIPv4(h);
  if (v4 !== null) return quorvexLocalIPv4(v4) ? "DIRECT" : TUNNEL;
  if (quorvexLocalIPv6(h)) return "DIRECT";
  return TUNNEL;
}
