// The one reader of delimited fields: titles in the pre-pass and in definition headers,
// chain file names and key names.
#pragma once

#include <cstddef>
#include <cstring>

#include "word_scan.h"

enum FieldOutcome {
    FIELD_CLOSED,      // the closing byte came within the field's limit
    FIELD_NOT_CLOSED,  // the text ended first
    FIELD_TOO_LONG,    // maxLength bytes, and the next one is not the closing byte
};

// The field that starts at text[start]: the bytes before the first `close`, at most
// maxLength of them. On FIELD_CLOSED, length is the field's length and text[start + length]
// is the closing byte. When fewer than maxLength + 1 bytes are left and none of them closes
// the field, the text has ended inside it.
inline FieldOutcome read_delimited_field(const unsigned char* text, std::size_t size,
                                         std::size_t start, unsigned char close,
                                         std::size_t maxLength, std::size_t& length)
{
    const std::size_t left = size - start;
    // Most fields close within their first word.
    if (left >= 8 && maxLength >= 7 && least_significant_first()) {
        const std::uint64_t marks = bytes_equal(load_word(text + start), close);
        if (marks != 0) {
            length = first_marked(marks);
            return FIELD_CLOSED;
        }
    }
    const std::size_t window = left < maxLength + 1 ? left : maxLength + 1;
    const void* found = window == 0 ? nullptr : std::memchr(text + start, close, window);
    if (found != nullptr) {
        length = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - text) - start;
        return FIELD_CLOSED;
    }
    return left < maxLength + 1 ? FIELD_NOT_CLOSED : FIELD_TOO_LONG;
}
