// A UTF-8 source converted to the palmtop's code page before it is compiled, and the test
// that tells a source compiled without a code page that looks like UTF-8.
#pragma once

#include <cstddef>
#include <memory>

#include "code_page.h"
#include "diagnostics.h"
#include "prepass.h"

// The source in the code page: never longer than the source. It stands CONVERTED_AT bytes (whole
// words) into its buffer, so that the filter can write the filtered text over it from the
// buffer's start, as into a buffer of its own.
constexpr std::size_t CONVERTED_AT = (FILTER_WRITES_AHEAD + 7) / 8 * 8;
struct ConvertedText {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    const unsigned char* text() const { return bytes.get() + CONVERTED_AT; }
};

// Converts the whole source, a leading byte-order mark skipped; in a comment, a character the
// code page lacks becomes one byte that stands in for it. Returns false after printing
// "source is not UTF-8" or "character U+XXXX cannot be typed in code page CP", located in the
// source as read.
bool convert_source(const unsigned char* source, std::size_t size, const CodePage& codePage,
                    ConvertedText& converted, Diagnostics& diagnostics);

// True when the source begins with a UTF-8 byte-order mark, or holds at least one well-formed
// UTF-8 sequence of two bytes or more and nothing that is not well-formed UTF-8.
bool looks_like_utf8(const unsigned char* source, std::size_t size);
