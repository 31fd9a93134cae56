// The compiler's diagnostics: run-ending messages and "skipped" reports, each located in the
// source when asked, printed in the order they arise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_page.h"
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
