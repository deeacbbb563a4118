#pragma once
// SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl-C in a terminal, the terminal
// closing) end the client through its exit sequence, so the tunnel is torn down and the
// desktop proxy put back instead of being left pointing at a port that nothing listens on.

#include <functional>

namespace quorvex::ui {

// `on_stop` runs on the UI thread when one of the signals arrives.
void RouteStopSignals(std::function<void()> on_stop);

}  // namespace quorvex::ui
