/*
 * Writes the text unchanged to stderr and flushes it, but only while DebugEnabled() holds.
 */
#include "common/debug_output.h"

#include <cstdio>

#include "common/settings.h"

namespace quorvex {

void DebugOutput(std::string_view text) {
  if (!DebugEnabled()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace quorvex
