#include "common/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace quorvex {
namespace {

bool IsUtf8Name(const char* codeset) { return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0; }

// Converts with iconv; a character the target cannot hold (or an invalid input sequence)
// becomes "?" and the conversion goes on after it, as WideCharToMultiByte does with its
// default character.
std::string Convert(std::string_view input, const char* to, const char* from) {
  if (input.empty()) return {};
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  std::string out;
  out.reserve(input.size());
  char* in_ptr = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<size_t>(out_ptr - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one input character (a whole UTF-8 sequence when from UTF-8).
    size_t skip = 1;
    if (strcasecmp(from, "UTF-8") == 0) {
      const unsigned char lead = static_cast<unsigned char>(*in_ptr);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      while (skip > 1 && (skip > in_left || (static_cast<unsigned char>(in_ptr[skip - 1]) & 0xC0) != 0x80)) --skip;
    }
    in_ptr += skip;
    in_left -= skip;
    out += '?';
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  const char* codeset = nl_langinfo(CODESET);
  if (IsUtf8Name(codeset)) return std::string(utf8);
  return Convert(utf8, codeset, "UTF-8");
}

std::string AnsiToUtf8(std::string_view ansi) {
  const char* codeset = nl_langinfo(CODESET);
  if (IsUtf8Name(codeset)) return std::string(ansi);
  return Convert(ansi, "UTF-8", codeset);
}

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace quorvex
