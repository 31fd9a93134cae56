// print_message, the usage banners and the version lines of both programs.
#pragma once

#include <string>

constexpr std::size_t PRINT_MESSAGE_LIMIT = 256;

// Appends the characters of a NUL-terminated text to what the run prints, stopping at the
// NUL or after 256 characters. Adds no line end.
void print_message(std::string& printed, const char* text);

extern const char* const KASTREL_USAGE;
extern const char* const MIRVANE_USAGE;
extern const char* const KASTREL_VERSION;
extern const char* const MIRVANE_VERSION;
