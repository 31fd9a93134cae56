// The names of the files that mirvane reads and writes, derived from its arguments.
#pragma once

#include <string>

// The input name from the first argument: a final '.' is dropped, and ".MAC" is added when
// no character but the last is a '.'.
std::string mac_name_from_input(const std::string& input);

// The output name when only one argument is given: the argument cut at the first '.' of its
// last component (a leading '.' belongs to the name), then ".TXT". With two arguments the
// second is the output name as given.
std::string txt_name_from_input(const std::string& input);
