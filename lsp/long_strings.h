// Long string literals of a message, taken out before the message is parsed: a document's text
// is then decoded once, into a string of its own, and the JSON parser only meets a short
// marker in its place. This keeps a large document from being held three times over while the
// message is read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t LONG_STRING = 64 * 1024;  // literals of more bytes are taken out

struct TakenStrings {
    std::vector<std::string> texts;
};

// Replaces every string literal of more than LONG_STRING bytes whose escapes and UTF-8 are
// well-formed with the marker of its text in taken (a literal that is not is left for the
// parser to refuse). A literal's half surrogate pairs become U+FFFD.
void take_long_strings(std::string& body, TakenStrings& taken);

// The text a string value of the parsed message stands for: the text taken out for a marker,
// moved out of taken, or the value itself, moved out of it.
std::string take_string(std::string& value, TakenStrings& taken);
