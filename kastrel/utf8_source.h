// A UTF-8 source converted to the palmtop's code page before it is compiled.
#pragma once

#include <cstddef>
#include <vector>

#include "code_page.h"
#include "diagnostics.h"

// Converts the whole source, a leading byte-order mark skipped. Returns false after printing
// "source is not UTF-8" or "character U+XXXX cannot be typed in code page CP", located in the
// source as read.
bool convert_source(const unsigned char* source, std::size_t size, const CodePage& codePage,
                    std::vector<unsigned char>& converted, Diagnostics& diagnostics);
