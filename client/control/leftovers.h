#pragma once
// The start-up clean-up of both clients: a client that was killed while connected leaves the
// user's desktop proxy settings saved (and the desktop pointing at a port nothing serves) and
// maybe a core running. Before a client touches the tunnel it puts these right, but only
// when no other client of the installation holds the tunnel: what a running client owns is
// never touched.

#include <string>

#include "sysproxy/desktop_proxy.h"

namespace quorvex {

enum class LeftoverResult {
  kNothingLeft,     // nothing was left; nothing changed
  kRestored,        // the user's settings were put back (and any left core ended)
  kHeldByAnother,   // another client of this installation holds the tunnel: left alone
  kRestoreFailed,   // saved settings were found but could not be written back (record kept)
};

LeftoverResult PutRightLeftovers(const std::string& program_dir, CDesktopProxy& desktop);

}  // namespace quorvex
