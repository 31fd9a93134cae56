// Places in the source as read, for located diagnostics: where a byte of a derived text (the
// converted source, the filtered text) came from, and lines and columns.
//
// Nothing is noted while the source is converted and filtered. When a diagnostic needs the
// place of a filtered byte, the source as read is walked again from where the last walk
// stopped, converted and filtered byte by byte up to that byte. Diagnostics come in the order
// of the text, so the walks together read the source once at most, and only as far as the last
// diagnostic; a place before the last one starts the walk from the beginning again.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "code_page.h"
#include "prepass_walk.h"
#include "print.h"

// The walk of the source as read towards a filtered byte.
struct SourceWalk {
    std::size_t readAt = 0;    // the next byte of the source as read not walked
    std::size_t asciiEnd = 0;  // with a code page: the end of the run of ASCII at readAt
    bool begun = false;        // a byte-order mark at the start has been passed
    PrepassWalk prepass;
    // The code-page bytes of the last character converted that the pre-pass has not taken.
    unsigned char pending[2] = {0, 0};
    std::size_t pendingAt = 0;
    std::size_t pendingCount = 0;
    std::size_t pendingRead = 0;  // that character's offset in the source as read
    std::size_t passed = 0;       // filtered bytes walked
    std::size_t lastRead = 0;     // the read offset of the last of them
};

// Where one located diagnostic stands in the printed text (counted from the start of the run).
struct LocatedPlace {
    std::size_t offset;  // in the source as read
    std::size_t line;
    std::size_t column;
    std::size_t prefixAt;   // its "NAME:LINE:COLUMN: "
    std::size_t messageAt;  // the message after it and its mark
    bool warning;           // the mark says "warning: "
};

constexpr std::size_t COLUMN_DIGITS = 24;  // room for the digits of any column

// What a located diagnostic needs: the source name as given, the source as read, and how it
// was converted.
struct Locator {
    std::string name;
    const unsigned char* source = nullptr;
    std::size_t size = 0;
    const CodePage* codePage = nullptr;  // set: the source is UTF-8, converted to this page
    SourceWalk walk;
    // Lines counted so far, so that diagnostics in source order cost one pass in all.
    std::size_t countedTo = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;  // its line feed, or the end of the source
    // "NAME:LINE:" of that line, linePrefixLength bytes padded with zeros to whole words;
    // empty until the first place.
    std::string linePrefix;
    std::size_t linePrefixLength = 0;
    // The digits of the last column printed, columnLength of them.
    char columnDigits[COLUMN_DIGITS] = {};
    std::size_t columnLength = 0;
    std::size_t lastColumn = 0;
    bool keepPlaces = false;  // set: every place printed is kept in places
    std::vector<LocatedPlace> places;
};

// Offsets in the source as read of a byte of the two texts a diagnostic may point into: the
// first byte of the character it came from.
std::size_t read_offset_of_converted(Locator& locator, std::size_t converted);
std::size_t read_offset_of_filtered(Locator& locator, std::size_t filtered);

// Prints "NAME:LINE:COLUMN: " for a byte of the source as read, then "warning: " or "error: ":
// lines count line feeds from 1, columns count bytes from 1 within the line.
void print_location(Printed& printed, Locator& locator, std::size_t readOffset, bool warning);
