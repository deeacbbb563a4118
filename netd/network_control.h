#pragma once
// What quorvex-netd can change on the machine, and nothing more. The nftables back end
// (nft_network_control.h) is the real one; tests put a recording fake in its place.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "request.h"

namespace netd {

class NetworkControl {
 public:
  virtual ~NetworkControl() = default;
  // Removes the mode that an earlier run of the helper left behind. A kill switch that
  // holds stays: only the user lifts it (TakeDown(false)).
  virtual void RemoveLeftovers() = 0;
  // Switches the mode on for the validated `up` request. *tunFd gets an open descriptor of
  // the TUN device for the requesting user (the device lives as long as it is open), or -1.
  // On failure nothing of it is left and *error says why.
  virtual bool SetUp(const Request& up, uid_t owner, int* tunFd, std::string* error) = 0;
  // Switches the kill switch on (or replaces it) for a validated `block` request, before
  // the mode exists. It holds until TakeDown(false), whoever asked.
  virtual bool Block(const Request& block, std::string* error) = 0;
  // Gives the network back; with keepBlock a kill switch that was asked for keeps holding.
  virtual void TakeDown(bool keepBlock) = 0;
  // A destination that must leave through the physical network from now on.
  virtual bool AddBypass(uint32_t address, std::string* error) = 0;
  // The machine's addresses changed: the local networks left out are read again.
  virtual void RefreshLocalNetworks() = 0;
  virtual bool BlockHolds() = 0;
};

}  // namespace netd
