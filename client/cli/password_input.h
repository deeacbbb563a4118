#pragma once
// Password input for quorvex-cli: from a file, or typed at a prompt without echo.

#include <string>

// The first line of the file (without its line break); false when it cannot be read.
bool ReadPasswordFile(const std::string& path, std::string& password);
// Prompts on the terminal with echo off; reads a line from standard input when it is not a
// terminal. False at end of input.
bool PromptPassword(const char* prompt, std::string& password);
