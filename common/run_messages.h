// The command-line messages, the marks of located messages and notes, and the memory message,
// word for word the same in both programs.
#pragma once

// These carry the option as given in place of the %s; the last one first the value.
constexpr const char* MSG_UNKNOWN_OPTION = "unknown option %s\n";
constexpr const char* MSG_OPTION_NEEDS_VALUE = "option %s needs a value\n";
constexpr const char* MSG_UNKNOWN_VALUE = "unknown value %s for option %s\n";
constexpr const char* MSG_AMBIGUOUS_OPTION = "option %s is ambiguous\n";

// The words after a place ("NAME:LINE:COLUMN: " or "NAME: ") that say what a located message
// is, and after "PROGRAM: " in a note.
constexpr const char* MSG_ERROR_MARK = "error: ";
constexpr const char* MSG_WARNING_MARK = "warning: ";
constexpr const char* MSG_NOTE_MARK = "note: ";

// Notes on standard error, after "PROGRAM: note: ".
constexpr const char* MSG_TERMINAL_NOTE =
    "standard output is a terminal; name an output file or redirect it\n";

constexpr const char* MSG_NO_MEMORY = "not enough memory\n";
