#pragma once
// The debugger output channel of the Windows design: stderr, and only when QUORVEX_DEBUG=1.

#include <string_view>

namespace quorvex {

void DebugOutput(std::string_view text);

}  // namespace quorvex
