function FindProxyForURL(url, host) {
  if (isPlainHostName(host) || shExpMatch(host, "*.local") || isInNet(dnsResolve(host), "127.0.0.0", "255.0.0.0"))
    return "DIRECT";
  return "PROXY 127.0.0.1:1881; DIRECT";
}
