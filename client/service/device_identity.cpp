/*
 * Builds two identifiers from the running machine: a hash over host name, processor count, memory
 * size and CPUID signature, kept for the life of the process, and a UUID read from system files on
 * each call.
 */
#include "service/device_identity.h"

#include <cpuid.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "common/files.h"
#include "common/md5.h"
#include "common/text.h"

namespace quorvex {
namespace {

constexpr size_t kHostNameBufferChars = 512;

// EDX comes before EAX, eight hex digits each, so 16 characters and the terminator fill the 17
// bytes; without leaf 1 the result is 16 zeros.
std::string ProcessorSignature() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) eax = ebx = ecx = edx = 0;
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
  return text;
}

std::string FirstLine(const std::string& path) {
  const std::string text = ReadFileText(path);
  return TrimBlanks(text.substr(0, text.find('\n')));
}

}  // namespace

// A failed query still leaves its field in place: an empty host, 1 processor or 0 bytes. Host
// "box" with 8 processors and 16 GiB starts "box.8.17179869184.".
std::string DeviceIdSource() {
  char host[kHostNameBufferChars] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  struct sysinfo info {};
  unsigned long long memory = 0;
  if (::sysinfo(&info) == 0) memory = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  return std::string(host) + "." + std::to_string(processors > 0 ? processors : 1) + "." + std::to_string(memory) +
         "." + ProcessorSignature();
}

std::string DeviceId() {
  // Computed once under std::call_once: account requests on several threads may ask for it
  // first at the same moment, and must not race on the string.
  static std::once_flag once;
  static std::string value;
  std::call_once(once, [] { value = Md5Hex(DeviceIdSource()); });
  return value;
}

// product_uuid is normally readable by root alone, so an ordinary user gets the machine id; a
// blank first line falls through to it too.
std::string MachineUuidFrom(const std::string& product_uuid_path, const std::string& machine_id_path) {
  if (::access(product_uuid_path.c_str(), R_OK) == 0) {
    const std::string value = FirstLine(product_uuid_path);
    if (!value.empty()) return value;
  }
  return FirstLine(machine_id_path);
}

std::string MachineUuid() { return MachineUuidFrom("/sys/class/dmi/id/product_uuid", "/etc/machine-id"); }

}  // namespace quorvex
