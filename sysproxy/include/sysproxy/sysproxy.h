#pragma once
// The system-proxy component: a local HTTP proxy (Debian's privoxy, run as a child of the
// client) in front of a SOCKS 5 service, and the switch of the desktop's proxy settings.
// Two shared libraries with C exports that the client looks up by name at run time:
//   libsysproxy.so       start_privoxy, ChangeSystemProxy
//   libsysproxy-stop.so  stop_proxy

#ifdef __cplusplus
extern "C" {
#endif

// Starts the HTTP proxy on listen_host:listen_port, forwarding every request through the
// SOCKS server socks_host:socks_port (socks_version 5: host names are resolved by the SOCKS
// server; 4 means SOCKS 4a). socks_user and socks_password are empty for no SOCKS
// authentication. listen_host is a numeric IPv4 or IPv6 address. pac_path is the PAC file
// that ChangeSystemProxy(1) hands to the desktop; beside the proxy a small HTTP server on
// 127.0.0.1 (a free port) starts that will serve it. A proxy started earlier by this process
// is stopped first. The proxy (Debian's privoxy) runs as a child of this process and is
// killed when the process ends, whichever thread called this. Returns 1 once the listen port
// accepts connections and the PAC server listens, else 0 (port held by another program,
// privoxy missing or failing, no PAC server, arguments that cannot be written as a privoxy
// configuration); after 0 nothing is left running.
int start_privoxy(int socks_version, const char* socks_host, int socks_port, const char* socks_user,
                  const char* socks_password, const char* listen_host, int listen_port, const char* pac_path);

// Points the desktop proxy at the proxy of the last start_privoxy: mode 0 manual
// (http and https to listen_host:listen_port; the ignore list and the other settings stay),
// mode 1 automatic with the PAC file, naming the listen address, served as
// http://127.0.0.1:PORT/bak.pac (browsers built on Chromium refuse file:// PAC URLs and go
// direct). The PAC file is read again at each call. Returns 1 when the settings were
// written, else 0: no proxy running (never started, stopped, or died), no readable PAC file
// for mode 1, an unknown mode, or desktop settings that cannot be written. After 0 nothing
// was changed.
int ChangeSystemProxy(int mode);

// In libsysproxy-stop.so: stops the HTTP proxy started by start_privoxy (SIGTERM, SIGKILL
// when it does not end within a few seconds) and the PAC server, waits for them to end and
// removes the proxy's private folder. Does nothing when none runs; safe to call any number of times. The desktop proxy
// settings are left as they are: putting the user's own back is the caller's job.
void stop_proxy(void);

#ifdef __cplusplus
}
#endif
