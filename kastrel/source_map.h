// Places in the source as read, for located diagnostics: where the bytes of a derived text
// (the converted source, the filtered text) came from, and lines and columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "print.h"

// From derived offset `derived` on, byte derived + i came from original offset original + i,
// up to the next break. A derived text never outgrows its original, and the distance between
// the two only grows, so a break is kept only where bytes were dropped or re-encoded. Breaks
// are kept as the steps from one to the next, each number in as few bytes as it needs, so a
// source of short lines costs a few bytes a line; they are read forward from where the last
// lookup stopped, as diagnostics come in the order of the text.
struct OffsetMap {
    std::vector<unsigned char> steps;  // per break: derived step, original step
    std::size_t breaks = 0;
    std::size_t lastDerived = 0;  // the last break noted
    std::size_t lastOriginal = 0;
    // Where the last lookup stopped: the break at or before it, and what follows it.
    std::size_t readAt = 0;     // in steps, just after that break
    std::size_t readBreak = 0;  // breaks read, that one included
    std::size_t readDerived = 0;
    std::size_t readOriginal = 0;
};

void note_break(OffsetMap& map, std::size_t derived, std::size_t original);

// Records that derived byte `derived` came from original byte `original`.
inline void note_offset(OffsetMap* map, std::size_t derived, std::size_t original)
{
    if (map == nullptr)
        return;
    if (map->breaks != 0 && original - map->lastOriginal == derived - map->lastDerived)
        return;
    note_break(*map, derived, original);
}

// The original offset of a derived byte; a map without breaks is the identity.
std::size_t original_offset(OffsetMap& map, std::size_t derived);

// Where one located diagnostic stands in the printed text (counted from the start of the run).
struct LocatedPlace {
    std::size_t offset;  // in the source as read
    std::size_t line;
    std::size_t column;
    std::size_t prefixAt;   // its "NAME:LINE:COLUMN: "
    std::size_t messageAt;  // the message after it and its mark
    bool warning;           // the mark says "warning: "
};

// What a located diagnostic needs: the source name as given, the source as read, and the
// maps from the filtered text back to it.
struct Locator {
    std::string name;
    const unsigned char* source = nullptr;
    std::size_t size = 0;
    bool utf8 = false;          // a place inside a UTF-8 character moves to its first byte
    OffsetMap convertedToRead;  // empty unless the source was converted to a code page
    OffsetMap filteredToConverted;
    // Lines counted so far, so that diagnostics in source order cost one pass in all.
    std::size_t countedTo = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    bool keepPlaces = false;  // set: every place printed is kept in places
    std::vector<LocatedPlace> places;
};

// The breaks of a map in order, each the first derived and original offset of a stretch of
// bytes copied as they were.
struct BreakReader {
    std::size_t at = 0;  // in steps
    std::size_t read = 0;
    std::size_t derived = 0;
    std::size_t original = 0;
};
bool next_break(const OffsetMap& map, BreakReader& reader);

// Offsets in the three texts a diagnostic may point into.
std::size_t read_offset_of_converted(Locator& locator, std::size_t converted);
std::size_t read_offset_of_filtered(Locator& locator, std::size_t filtered);

// Prints "NAME:LINE:COLUMN: " for a byte of the source as read, then "warning: " or "error: ":
// lines count line feeds from 1, columns count bytes from 1 within the line.
void print_location(Printed& printed, Locator& locator, std::size_t readOffset, bool warning);
