// The file messages that both programs print, word for word the same.
#pragma once

constexpr const char* MSG_READ_NOT_FOUND = "read file not be found\n";
constexpr const char* MSG_READ_FAILED = "read file cannot be read\n";
constexpr const char* MSG_WRITE_NOT_CREATED = "write file cannot be created\n";
constexpr const char* MSG_WRITE_FAILED = "write file cannot be written\n";
constexpr const char* MSG_SAME_FILE = "read file and write file are the same\n";
constexpr const char* MSG_WRITE_EXISTS = "write file exists\n";
constexpr const char* MSG_WRITE_NOT_MACRO_FILE = "write file is not system macro file\n";
constexpr const char* MSG_WRITE_IS_MACRO_FILE = "write file is system macro file\n";
// The program's name in place of the %s.
constexpr const char* MSG_STDOUT_NOT_WRITTEN = "%s: error: standard output cannot be written\n";
