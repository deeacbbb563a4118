// C export of libsysproxy-stop.so. The proxy's state lives in libsysproxy.so, which the
// client has loaded before; the dynamic loader binds this library to that same copy.

#include "proxy_runner.h"
#include "sysproxy/sysproxy.h"

extern "C" __attribute__((visibility("default"))) void stop_proxy(void) { quorvex_sysproxy_stop(); }
