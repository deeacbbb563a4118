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
// server). socks_user and socks_password are empty for no SOCKS authentication. pac_path is
// the PAC file that ChangeSystemProxy(1) hands to the desktop. A proxy started earlier by this
// process is stopped first. Returns 1 once the listen port accepts connections, else 0.
int start_privoxy(int socks_version, const char* socks_host, int socks_port, const char* socks_user,
                  const char* socks_password, const char* listen_host, int listen_port, const char* pac_path);

// Points the desktop proxy at the proxy of the last start_privoxy: mode 0 manual
// (http and https to listen_host:listen_port), mode 1 automatic with the PAC file as a
// file:// URL. Returns 1 when the settings were written, else 0.
int ChangeSystemProxy(int mode);

// In libsysproxy-stop.so: stops the HTTP proxy started by start_privoxy and waits for it to
// end. Does nothing when none runs.
void stop_proxy(void);

#ifdef __cplusplus
}
#endif
