// Every fixed text that kastrel prints.
#pragma once

#include "file_messages.h"  // the file messages shared with the other program

constexpr const char* MSG_TITLE_NOT_CLOSED = "title is not closed by \"\n";
constexpr const char* MSG_TITLE_TOO_LONG = "title is over 55 characters\n";
constexpr const char* MSG_COMMENT_TOO_LONG = "comment out is over 80 characters\n";
constexpr const char* MSG_CHAIN_NAME_TOO_LONG = "chained file name is over 40 characters\n";
constexpr const char* MSG_CHAIN_NAME_NOT_CLOSED = "chained file name is not closed by >\n";
constexpr const char* MSG_KEY_NAME_TOO_LONG = "key name is over 20 characters\n";
constexpr const char* MSG_KEY_NAME_NOT_CLOSED = "key name is not closed by }\n";
constexpr const char* MSG_BODY_TOO_LONG = "command is over 255\n";
constexpr const char* MSG_NOT_ASSIGNED = "Fn+F? key is not correctly assigned\n";
constexpr const char* MSG_SKIPPED = "skipped : ";

// With a code page: the source is read as UTF-8. The second carries the character's code
// point (four upper-case hexadecimal digits or more) and the code page's number.
constexpr const char* MSG_NOT_UTF8 = "source is not UTF-8\n";
constexpr const char* MSG_CANNOT_TYPE = "character U+%04X cannot be typed in code page %d\n";

// The --check count refusal, before the usage banner.
constexpr const char* MSG_CHECK_ONE_FILE = "option --check takes one file name\n";

// A note after the run's own messages, for a source without --code-page that holds UTF-8.
constexpr const char* MSG_UTF8_NOTE =
    "the source looks like UTF-8 text; --code-page=437, 850 or 932 reads it as such\n";
