#pragma once
// The IPv4 subnets directly attached to the machine's own interfaces (not loopback, not
// the mode's TUN device): what "the local network" means for whole-machine mode. A private
// range reached through the router is not among them.

#include <string>
#include <vector>

#include "ruleset.h"

namespace netd {

std::vector<Subnet> ReadLocalNetworks(const std::string& tunName);

}  // namespace netd
