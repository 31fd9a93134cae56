// The two rules by which both programs derive file names from their arguments.
#pragma once

#include <string>

// The name cut at the first '.' of its last component, then the extension. The folder part
// stays as given, and a '.' that begins the last component belongs to the name.
std::string cut_at_first_dot(const std::string& name, const char* extension);

// The name as given, but a final '.' is dropped, and the extension is added when no
// character but the last is a '.'.
std::string with_default_extension(const std::string& name, const char* extension);
