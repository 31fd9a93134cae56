// The source pre-pass: source bytes in, filtered text out.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "macro_file.h"

constexpr std::size_t MAX_COMMENT_LENGTH = 79;  // characters after the ';' before the line feed

// How far past the filtered text written so far the fast filter may write: the opening quote
// of a title and the words of the title that it copies before it finds the closing quote.
constexpr std::size_t FILTER_WRITES_AHEAD = 1 + (MAX_TITLE_LENGTH / 8 + 1) * 8;

// The filtered text and its length; a NUL in it is a byte like any other.
struct FilteredText {
    std::unique_ptr<unsigned char[]> bytes;  // the source's length: never outgrown
    std::size_t length = 0;

    std::string_view view() const
    {
        return std::string_view(reinterpret_cast<const char*>(bytes.get()), length);
    }
};

// Filters the whole source into out: line ends, tabs, NUL bytes and comments dropped, spaces
// dropped inside braces, titles copied verbatim with their quotes. The filtered text is never
// longer than the source, and out may be the source itself: each byte is read before its
// place is written. out may also stand FILTER_WRITES_AHEAD bytes or more before the source in
// one buffer: the filter then writes as into a buffer of its own, up to FILTER_WRITES_AHEAD
// bytes past what it has written (a word, or a title a word at a time before it is seen to
// close), which never reaches a byte not yet read. length is what was written. Returns false
// after printing a run-ending message.
bool filter_source(const unsigned char* source, std::size_t size, unsigned char* out,
                   std::size_t& length, Diagnostics& diagnostics);

// The two ways of doing it, which give the same for every source: the fast pre-pass, words at
// a time where it can, and the reference pre-pass, byte by byte as the case table reads.
// filter_source runs the fast one, or the reference one in the reference build. With from,
// the reference one also lists where each filtered byte came from, an offset in the source.
bool filter_source_fast(const unsigned char* source, std::size_t size, unsigned char* out,
                        std::size_t& length, Diagnostics& diagnostics);
bool filter_source_reference(const unsigned char* source, std::size_t size, unsigned char* out,
                             std::size_t& length, Diagnostics& diagnostics,
                             std::vector<std::size_t>* from = nullptr);

// The same into a buffer of its own.
bool filter_source(const unsigned char* source, std::size_t size, FilteredText& filtered,
                   Diagnostics& diagnostics);
