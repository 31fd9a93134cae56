// The command-line messages and the memory message, word for word the same in both programs.
#pragma once

// These carry the option as given in place of the %s; the last one first the value.
constexpr const char* MSG_UNKNOWN_OPTION = "unknown option %s\n";
constexpr const char* MSG_OPTION_NEEDS_VALUE = "option %s needs a value\n";
constexpr const char* MSG_UNKNOWN_VALUE = "unknown value %s for option %s\n";

constexpr const char* MSG_NO_MEMORY = "not enough memory\n";
