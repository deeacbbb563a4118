#include "control/leftovers.h"

#include "common/debug_output.h"
#include "control/system_proxy.h"
#include "control/tunnel_record.h"
#include "control/vmess_core.h"

namespace quorvex {

LeftoverResult PutRightLeftovers(const std::string& program_dir, CDesktopProxy& desktop) {
  // Held while cleaning, so that no other client starts a connect in between.
  CTunnelLock lock(program_dir);
  if (!lock.TryAcquire()) {
    // A lock file that cannot even be made holds nothing; the connect that follows says why.
    return TunnelHeldElsewhere(program_dir) ? LeftoverResult::kHeldByAnother : LeftoverResult::kNothingLeft;
  }
  ConnectionRecord running;
  // A record whose holder runs but holds no lock belongs to an older client version.
  if (ReadLiveConnectionRecord(program_dir, running) || SavedProxyOwner(program_dir) != 0)
    return LeftoverResult::kHeldByAnother;
  const bool saved = HasSavedProxySettings(program_dir);
  const bool restored = RestoreLeftoverProxySettings(desktop, program_dir);
  StopCore(program_dir);
  DeleteCoreConfig(program_dir);
  RemoveConnectionRecord(program_dir);
  if (saved && !restored) return LeftoverResult::kRestoreFailed;
  if (restored) DebugOutput("the desktop proxy settings left by an earlier run were restored\n");
  return restored ? LeftoverResult::kRestored : LeftoverResult::kNothingLeft;
}

}  // namespace quorvex
