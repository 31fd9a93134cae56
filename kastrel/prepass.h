// The source pre-pass: source bytes in, filtered text out.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t MAX_COMMENT_LENGTH = 79;  // characters after the ';' before the line feed

// Filters the whole source: line ends, tabs, NUL bytes and comments dropped, spaces dropped
// inside braces, titles copied verbatim with their quotes. Returns false after appending a
// run-ending message to printed; filtered then holds what was copied so far.
// filtered is replaced, not appended to.
bool filter_source(const unsigned char* source, std::size_t size, std::string& filtered,
                   std::string& printed);
