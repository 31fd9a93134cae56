// The output name that kastrel derives from its arguments.
#pragma once

#include <string>

// One argument: the source name cut at the first '.' of its last component (a leading '.'
// belongs to the name), then ".MAC".
std::string mac_name_from_source(const std::string& source);

// Two arguments: the second name as given; a final '.' is dropped, and ".MAC" is added when
// no character but the last is a '.'.
std::string mac_name_from_output(const std::string& output);
