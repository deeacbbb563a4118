#pragma once
// Whole-machine mode on Linux with the kernel's own stack: nftables (through "nft -f -")
// redirects TCP to the user's listener and marks UDP, a policy rule sends marked packets
// to a TUN device owned by the user, and IPv6 is refused. Everything it adds carries our
// fixed names (tables "quorvex" and "quorvex_block", rule priority and table 7175, TUN
// devices with the alias "quorvex-netd"), so leftovers of a crashed run are found again.
// The TUN device is not persistent: the helper hands its descriptor to the user over the
// socket, and the device disappears with the user's process.

#include "network_control.h"

namespace netd {

class NftNetworkControl : public NetworkControl {
 public:
  void RemoveLeftovers() override;
  bool SetUp(const Request& up, uid_t owner, int* tunFd, std::string* error) override;
  bool Block(const Request& block, std::string* error) override;
  void TakeDown(bool keepBlock) override;
  bool AddBypass(uint32_t address, std::string* error) override;
  void RefreshLocalNetworks() override;
  bool BlockHolds() override;

 private:
  void RemoveMode();
  bool active_ = false;
  Request up_;
};

}  // namespace netd
