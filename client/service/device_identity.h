#pragma once
// Device identity with the Linux sources of DESIGN.md.
//   DeviceId: MD5 (lowercase hex) of "<host name>.<logical processors>.<physical memory
//     bytes>.<CPUID leaf 1 EDX then EAX as %08X%08X>", the text the service knows a device
//     by. Clients on Windows before 8 (version 6.2) add a MAC address; no Linux client does.
//     Computed once per process.
//   MachineUuid: /sys/class/dmi/id/product_uuid when readable, else /etc/machine-id; read
//     anew for every request, empty when neither is readable. No shell is started.

#include <string>

namespace quorvex {

std::string DeviceId();
std::string MachineUuid();

// The parts, exposed for tests.
std::string DeviceIdSource();
// A file holds the bare value (no command header to skip, unlike the Windows system command's
// output), so its value is its first line without blanks.
std::string MachineUuidFrom(const std::string& product_uuid_path, const std::string& machine_id_path);

}  // namespace quorvex
