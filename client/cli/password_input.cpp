/*
 * Obtains a password from a file's first line or from standard input, without its line break.
 * Trailing carriage returns go too, so Windows line endings do not change the password.
 */
#include "password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "common/files.h"

namespace {

void DropLineBreak(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string& password) {
  if (!quorvex::FileExists(path)) return false;
  const std::string text = quorvex::ReadFileText(path);
  // Without a line break find gives npos, and substr then takes the whole text.
  password = text.substr(0, text.find('\n'));
  DropLineBreak(password);
  return true;
}

bool PromptPassword(const char* prompt, std::string& password) {
  if (!::isatty(STDIN_FILENO)) {
    if (!std::getline(std::cin, password)) return false;
    DropLineBreak(password);
    return true;
  }
  std::fprintf(stderr, "%s", prompt);
  std::fflush(stderr);
  termios saved{};
  const bool have_terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the final Enter, so later output starts on a new line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  // Restored even when reading failed.
  if (have_terminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  DropLineBreak(password);
  return read;
}
