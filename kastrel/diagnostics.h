// The compiler's diagnostics: run-ending messages and "skipped" reports, each located in the
// source when asked, printed in the order they arise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "code_page.h"
#include "code_page_layout.h"
#include "kastrel_messages.h"
#include "print.h"
#include "source_events.h"
#include "source_map.h"

struct Diagnostics {
    Printed printed;
    Locator* locator = nullptr;          // set: every diagnostic starts with its place
    const CodePage* codePage = nullptr;  // set: reported source bytes are shown in UTF-8
    bool strict = false;                 // a "skipped" report ends the run
    bool quiet = false;                  // "skipped" reports are not printed unless strict
    // Reports past the first reportLimit are counted in reports but neither printed nor
    // located, which bounds what a run of millions of reports keeps.
    std::size_t reportLimit = SIZE_MAX;
    std::size_t reports = 0;
    // Set: once the texts of the reports shown (without their places) come to this many bytes,
    // reportLimit becomes the number shown, so later reports are only counted.
    std::size_t reportTextLimit = SIZE_MAX;
    std::size_t placesMeasured = 0;  // the located reports whose texts are in textsMeasured
    std::size_t textsMeasured = 0;
    // Reports past the first placeLimit are printed without their places, from unplacedAt on.
    std::size_t placeLimit = SIZE_MAX;
    std::size_t unplacedAt = SIZE_MAX;
    // Set: each diagnostic and each element of the source is handed to it as it arises (the
    // compile is then located, and takes the plain path through every element).
    const SourceListener* listener = nullptr;
};

// Which text an offset counts in: the source as read, the source converted to the code page
// (the same as read without one), or the filtered text.
enum TextKind {
    IN_READ,
    IN_CONVERTED,
    IN_FILTERED,
};

// A run-ending message from the source, located at the byte that caused it ("error: " after
// the place).
void print_diagnostic(Diagnostics& diagnostics, TextKind kind, std::size_t offset,
                      const char* message);

// "skipped : ", the reported bytes and a line feed, located at the first of them in the
// filtered text ("warning: " after the place, or "error: " when it ends a strict run); not
// printed when quiet, unless it ends the run. The bytes are an untypeable character, a lead byte
// with its untypeable trail, or a key name up to its first NUL.
void print_skipped(Diagnostics& diagnostics, std::size_t filtered, const unsigned char* value,
                   std::size_t length);

// The quick way of located "skipped" reports, which print_skipped takes when it can: a run
// located the quick ways, its reports not limited, not heard and not ending it, each value
// printed as it is read.
inline bool skips_quickly(const Diagnostics& diagnostics)
{
    return diagnostics.locator != nullptr && !diagnostics.locator->plain && !diagnostics.strict &&
           !diagnostics.quiet && diagnostics.reportLimit == SIZE_MAX &&
           diagnostics.listener == nullptr;
}

// Whether a value is printed as it is read: with no code page, or bytes of ASCII that the
// page shows as themselves.
inline bool prints_as_read(const CodePage* codePage, const unsigned char* value, std::size_t length)
{
    if (codePage == nullptr)
        return true;
    for (std::size_t i = 0; i < length; ++i)
        if (value[i] >= 0x80 || codePage->singleByte[value[i]] != value[i])
            return false;
    return true;
}

constexpr std::size_t SKIPPED_TEXT_LENGTH = 10;  // "skipped : "

// print_skipped the quick way, for a value whose place in the source as read is known
// (readOffset), when skips_quickly and the value prints as it is read: a value of one or two
// bytes, or, with VALUE_WORDS, of up to 16 bytes in a buffer of 16.
template <bool VALUE_WORDS>
inline void print_skipped_placed(Diagnostics& diagnostics, std::size_t readOffset,
                                 const unsigned char* value, std::size_t length)
{
    ++diagnostics.reports;
    Printed& printed = diagnostics.printed;
    char* const at = print_warning_place_and_room(printed, *diagnostics.locator, readOffset,
                                                  SKIPPED_TEXT_LENGTH + 16 + 1);
    static_assert(std::char_traits<char>::length(MSG_SKIPPED) == SKIPPED_TEXT_LENGTH,
                  "the length of the report's text");
    std::memcpy(at, MSG_SKIPPED, SKIPPED_TEXT_LENGTH);
    if (VALUE_WORDS) {
        std::memcpy(at + SKIPPED_TEXT_LENGTH, value, 16);
    } else {
        at[SKIPPED_TEXT_LENGTH] = static_cast<char>(value[0]);
        if (length > 1)
            at[SKIPPED_TEXT_LENGTH + 1] = static_cast<char>(value[1]);
    }
    at[SKIPPED_TEXT_LENGTH + length] = '\n';
    printed.used += SKIPPED_TEXT_LENGTH + length + 1;
}

// The same for the filtered byte at filtered, its place found by the walk.
template <bool VALUE_WORDS>
inline void print_skipped_quickly(Diagnostics& diagnostics, std::size_t filtered,
                                  const unsigned char* value, std::size_t length)
{
    print_skipped_placed<VALUE_WORDS>(diagnostics, locate_filtered(*diagnostics.locator, filtered),
                                      value, length);
}
