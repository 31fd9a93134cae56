// The list of key names that --list-keys prints.
#pragma once

#include <string>

// Every named row of the key-name table in its order, one line each: the name as the
// renderer writes it, two spaces and its keystroke pair in hexadecimal, as "{Enter}  0D 1C";
// then the Alt tap with its two pairs, "{Alt}  08 7E 08 FE".
std::string key_list_text();
