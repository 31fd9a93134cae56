// The file messages that both programs print, word for word the same.
#pragma once

constexpr const char* MSG_READ_NOT_FOUND = "read file not be found\n";
constexpr const char* MSG_READ_FAILED = "read file cannot be read\n";
constexpr const char* MSG_WRITE_NOT_CREATED = "write file cannot be created\n";
constexpr const char* MSG_WRITE_FAILED = "write file cannot be written\n";
constexpr const char* MSG_SAME_FILE = "read file and write file are the same\n";
