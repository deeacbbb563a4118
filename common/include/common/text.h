#pragma once
// Text conversions. The Windows client converts form input to the ANSI code page before it
// enters a request; here the locale's character set (nl_langinfo(CODESET), normally UTF-8)
// stands for it, and texts inside the program are UTF-8. Characters the target set cannot
// hold become "?", as the Windows conversion does with its default character.

#include <string>
#include <string_view>

namespace quorvex {

// UTF-8 to the locale's character set.
std::string Utf8ToAnsi(std::string_view utf8);
// The locale's character set to UTF-8.
std::string AnsiToUtf8(std::string_view ansi);

std::string TrimBlanks(std::string_view text);  // blanks, tabs, CR, LF at both ends

}  // namespace quorvex
