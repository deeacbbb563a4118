#include "nft_network_control.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "local_networks.h"
#include "program_runner.h"
#include "ruleset.h"

namespace netd {
namespace {

constexpr const char* kTunAlias = "quorvex-netd";

// Failures also go to the helper's standard error (the system journal under systemd).
bool Nft(const std::string& ruleset, std::string* error = nullptr) {
  std::string output;
  const int status = RunProgram("nft", {"-f", "-"}, ruleset, &output);
  if (status == 0) return true;
  const std::string reason = status < 0 ? "nft cannot be run" : output.substr(0, output.find('\n'));
  std::fprintf(stderr, "quorvex-netd: nft: %s\n", reason.c_str());
  if (error) *error = "nftables refused the rules: " + reason;
  return false;
}

bool Ip(const std::vector<std::string>& arguments, bool quiet = false) {
  std::string output;
  const int status = RunProgram("ip", arguments, "", &output);
  if (status != 0 && !quiet) std::fprintf(stderr, "quorvex-netd: ip: %s\n", output.substr(0, output.find('\n')).c_str());
  return status == 0;
}

bool WriteSmallFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  return static_cast<bool>(file.flush());
}

bool InterfaceExists(const std::string& name) { return if_nametoindex(name.c_str()) != 0; }

// Our TUN devices: the alias we give them marks them, whatever name a request chose. Read
// over rtnetlink (sysfs shows the interfaces of the namespace it was mounted in).
std::vector<std::string> OurTunDevices() {
  std::vector<std::string> names;
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return names;
  struct {
    nlmsghdr header;
    ifinfomsg info;
  } request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  if (send(fd, &request, sizeof(request), 0) < 0) {
    close(fd);
    return names;
  }
  std::vector<char> buffer(32768);
  for (bool done = false; !done;) {
    const ssize_t received = recv(fd, buffer.data(), buffer.size(), 0);
    if (received <= 0) break;
    int remaining = static_cast<int>(received);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, remaining);
         message = NLMSG_NEXT(message, remaining)) {
      if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (message->nlmsg_type != RTM_NEWLINK) continue;
      auto* info = static_cast<ifinfomsg*>(NLMSG_DATA(message));
      int length = static_cast<int>(IFLA_PAYLOAD(message));
      std::string name, alias;
      for (auto* attribute = IFLA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const char* value = static_cast<const char*>(RTA_DATA(attribute));
        const size_t size = strnlen(value, RTA_PAYLOAD(attribute));
        if (attribute->rta_type == IFLA_IFNAME) name.assign(value, size);
        if (attribute->rta_type == IFLA_IFALIAS) alias.assign(value, size);
      }
      if (alias == kTunAlias && IsValidInterfaceName(name)) names.push_back(name);
    }
  }
  close(fd);
  return names;
}

// A TUN device for `owner`; its descriptor, or -1. Owned by the user, so that nobody else
// may attach to it.
int CreateTun(const std::string& name, uid_t owner) {
  const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  ifreq request{};
  std::memcpy(request.ifr_name, name.data(), name.size());
  request.ifr_flags = IFF_TUN | IFF_NO_PI;
  if (ioctl(fd, TUNSETIFF, &request) != 0 || ioctl(fd, TUNSETOWNER, static_cast<unsigned long>(owner)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void RemoveRoutingOfUdp() {
  const std::string priority = std::to_string(kUdpRulePriority);
  // One rule is ours; a few more passes clear duplicates an interrupted run may have added.
  for (int pass = 0; pass < 8 && Ip({"-4", "rule", "del", "priority", priority}, true); ++pass) {
  }
  Ip({"-4", "route", "flush", "table", std::to_string(kUdpRouteTable)}, true);
}

}  // namespace

void NftNetworkControl::RemoveMode() {
  Nft(TableRemoval(kModeTable));
  RemoveRoutingOfUdp();
  for (const std::string& name : OurTunDevices()) Ip({"link", "del", "dev", name});
  active_ = false;
}

void NftNetworkControl::RemoveLeftovers() { RemoveMode(); }

bool NftNetworkControl::SetUp(const Request& up, uid_t owner, int* tunFd, std::string* error) {
  const bool blockBefore = BlockHolds();
  const std::vector<Subnet> local = ReadLocalNetworks(up.tunName);
  int tun = -1;
  *tunFd = -1;
  auto fail = [&](const std::string& text) {
    if (tun >= 0) close(tun);
    RemoveMode();
    if (!blockBefore) Nft(TableRemoval(kBlockTable));
    *error = text;
    return false;
  };
  // The block first: from here on nothing leaves except what it allows.
  if (up.blockWhenDown && !Nft(BlockRuleset(up, local), error)) return fail(*error);
  if (InterfaceExists(up.tunName)) return fail("an interface named " + up.tunName + " exists already");
  tun = CreateTun(up.tunName, owner);
  if (tun < 0) return fail("the TUN device could not be made (is /dev/net/tun there?)");
  const std::string conf = "/proc/sys/net/ipv4/conf/" + up.tunName + "/";
  // Replies come in on the TUN device from addresses routed elsewhere in the main table;
  // the mark they get below makes the reverse-path check use our table, as for their
  // requests.
  if (!Ip({"link", "set", "dev", up.tunName, "alias", kTunAlias}) ||
      !Ip({"link", "set", "dev", up.tunName, "up"}) || !WriteSmallFile(conf + "src_valid_mark", "1"))
    return fail("the TUN device could not be configured");
  const std::string table = std::to_string(kUdpRouteTable);
  if (!Ip({"-4", "route", "replace", "default", "dev", up.tunName, "table", table}) ||
      !Ip({"-4", "rule", "add", "fwmark", std::to_string(kUdpMark), "lookup", table, "priority",
           std::to_string(kUdpRulePriority)}))
    return fail("the policy route for UDP could not be added");
  if (!Nft(ModeRuleset(up, local), error)) return fail(*error);
  // A block left from an earlier connection (its client was killed) gives way to this
  // connection's choice.
  if (blockBefore && !up.blockWhenDown) Nft(TableRemoval(kBlockTable));
  up_ = up;
  active_ = true;
  *tunFd = tun;
  return true;
}

bool NftNetworkControl::Block(const Request& block, std::string* error) {
  // One transaction replaces an earlier block: no moment without one.
  return Nft(BlockRuleset(block, ReadLocalNetworks(up_.tunName)), error);
}

void NftNetworkControl::TakeDown(bool keepBlock) {
  RemoveMode();
  if (!keepBlock) Nft(TableRemoval(kBlockTable));
}

bool NftNetworkControl::AddBypass(uint32_t address, std::string* error) {
  if (!active_) {
    *error = "whole-machine mode is off";
    return false;
  }
  return Nft(BypassAddition(address), error);
}

void NftNetworkControl::RefreshLocalNetworks() {
  const std::vector<Subnet> local = ReadLocalNetworks(up_.tunName);
  if (active_) Nft(LocalNetworksUpdate(kModeTable, local));
  if (BlockHolds()) Nft(LocalNetworksUpdate(kBlockTable, local));
}

bool NftNetworkControl::BlockHolds() {
  return RunProgram("nft", {"list", "table", "inet", kBlockTable}) == 0;
}

}  // namespace netd
