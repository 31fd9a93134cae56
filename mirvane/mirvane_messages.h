// Every fixed text that mirvane prints.
#pragma once

#include "file_messages.h"  // the file messages shared with the other program

// These carry the input name as opened in place of the %s; the second two are their located
// forms.
constexpr const char* MSG_NOT_MACRO_FILE = "%s : this is not system macro file\n";
constexpr const char* MSG_TRUNCATED = "%s : this system macro file is truncated\n";
constexpr const char* MSG_NOT_MACRO_FILE_LOCATED = "%s: error: this is not system macro file\n";
constexpr const char* MSG_TRUNCATED_LOCATED = "%s: error: this system macro file is truncated\n";

// With a code page: a byte of the text that is no character there, in two upper-case
// hexadecimal digits, and the code page's number.
constexpr const char* MSG_NO_CHARACTER = "byte 0x%02X has no character in code page %d\n";

// A note on standard error, after "mirvane: note: ", for each macro whose text cannot carry a
// double-byte first byte back; it carries the macro's key number.
constexpr const char* MSG_LEAD_NOTE =
    "Fn+F%d holds a double-byte first byte that the text cannot carry back\n";
