#pragma once
// Device identity with the Linux sources of DESIGN.md.
//   DeviceId: MD5 (lowercase hex) of "<host name>.<logical processors>.<physical memory
//     bytes>.<CPUID leaf 1 EDX then EAX as %08X%08X>". The MAC part of the design is only
//     used before Windows 8 (version 6.2) and so never here. Computed once per process.
//   MachineUuid: /sys/class/dmi/id/product_uuid when readable, else /etc/machine-id; read
//     anew for every request, empty when neither is readable. No shell is started.

#include <string>

namespace quorvex {

std::string DeviceId();
std::string MachineUuid();

// The parts, exposed for tests.
std::string DeviceIdSource();
// The design's trim of the command output (value from position 4 on, without surrounding
// blanks) does not apply to files; a file's value is its first line without blanks.
std::string MachineUuidFrom(const std::string& product_uuid_path, const std::string& machine_id_path);

}  // namespace quorvex
