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
#include <cstdint>
#include <cstring>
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
    // Set while the walk is in the main loop with nothing pending: the steps of the walk from
    // readAt on.
    const MainSteps* steps = nullptr;
    // Set while it goes straight too: the straight bytes, of which one at readAt is the next
    // filtered byte.
    const StraightBytes* straight = nullptr;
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

// A place written the quick way takes at most QUICK_PLACE bytes and is copied as one or two
// blocks of PLACE_BLOCK bytes: its text is followed by at least QUICK_PLACE bytes more.
constexpr std::size_t PLACE_BLOCK = 64;
constexpr std::size_t QUICK_PLACE = 2 * PLACE_BLOCK;

// The place's text copied to at as whole blocks (what is written past its end is written over
// by what follows it).
inline void copy_place(char* at, const char* place, std::size_t length)
{
    for (std::size_t i = 0; i < PLACE_BLOCK; i += 16)
        std::memcpy(at + i, place + i, 16);
    if (length > PLACE_BLOCK) {
        for (std::size_t i = PLACE_BLOCK; i < QUICK_PLACE; i += 16)
            std::memcpy(at + i, place + i, 16);
    }
}

// What a located diagnostic needs: the source name as given, the source as read, and how it
// was converted.
struct Locator {
    std::string name;
    const unsigned char* source = nullptr;
    std::size_t size = 0;
    const CodePage* codePage = nullptr;  // set: the source is UTF-8, converted to this page
    // Set: every place is found by the walk and written out in full, one at a time (the
    // reference build, and the tests that compare the quick ways with it).
    bool plain = false;
    SourceWalk walk;
    // Lines counted so far, so that diagnostics in source order cost one pass in all.
    std::size_t countedTo = 0;
    std::size_t line = 1;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;  // its line feed, or the end of the source
    // The last place printed, "NAME:LINE:COLUMN: " and its mark, placeLength bytes, followed
    // by at least QUICK_PLACE more; placeLine 0 until the first place.
    std::string place;
    char* placeText = nullptr;  // its bytes
    std::size_t placeLength = 0;
    std::size_t placeLine = 0;
    std::size_t placeOffset = 0;  // the place's offset in its line (its column less 1)
    std::size_t columnAt = 0;     // where the column's digits begin in place
    std::size_t columnEnd = 0;    // and where they end
    // A warning's place whose offset from quickStart is at most quickSpan (in the line of the
    // last place, a warning's too, not kept, of at most QUICK_PLACE bytes) is written from the
    // last one; none is while quickStart is SIZE_MAX.
    std::size_t quickStart = SIZE_MAX;
    std::size_t quickSpan = 0;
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
// The same place, then room for more bytes right after it (more at most PRINT_ROOM_LIMIT, one
// room for both when they fit in it): the caller writes them there and adds what it wrote to
// used.
char* print_location_and_room(Printed& printed, Locator& locator, std::size_t readOffset,
                              bool warning, std::size_t more);

// The column of the place moved on by more than its last digit takes: false when it needs a
// digit more (the place is then written again).
bool carry_column(Locator& locator, std::size_t offset);
// The column of the place set anew for a place anywhere in its line: false when the place
// outgrows QUICK_PLACE (it is then written again).
bool move_column(Locator& locator, std::size_t offset);

// The place of a warning moved on to readOffset in a later line than the last place's, its
// line counted on from the last line feed of that one and its digits rewritten in place: false
// when it does not take the quick way (the place is then written in full).
bool move_line(Locator& locator, std::size_t readOffset);

// The place of a warning moved on to the start of the line after the line feed at lineFeed,
// which ends the line of the last place: false when it does not take the quick way.
bool place_next_line(Locator& locator, std::size_t lineFeed);

// The straight bytes of the locator's walk.
inline const StraightBytes& straight_of(const Locator& locator)
{
    return locator.codePage == nullptr ? straight_bytes : straight_ascii_bytes;
}

// read_offset_of_filtered, with a filtered byte a few on in a straight walk found here: when
// the bytes up to it are straight too.
inline std::size_t locate_filtered(Locator& locator, std::size_t filtered)
{
    constexpr std::size_t SHORT_HOP = 16;
    SourceWalk& w = locator.walk;
    const std::size_t gap = filtered - w.passed;
    if (w.straight != nullptr && gap < SHORT_HOP && locator.size - w.readAt > gap) {
        const unsigned char* const at = locator.source + w.readAt;
        std::size_t i = 0;
        while (i <= gap && w.straight->of[at[i]])
            ++i;
        if (i > gap) {
            w.lastRead = w.readAt + gap;
            w.readAt += gap + 1;
            w.passed = filtered + 1;
            return w.lastRead;
        }
    }
    if (filtered + 1 == w.passed)
        return w.lastRead;
    if (w.steps != nullptr && gap < SHORT_HOP && locator.size - w.readAt > gap) {
        // In the main loop, by its table: braces and line breaks on the way.
        const unsigned char* const source = locator.source;
        unsigned state = main_state(w.prepass);
        std::size_t at = w.readAt;
        std::size_t kept = gap + 1;
        const std::size_t stop =
            w.readAt + SHORT_HOP < locator.size ? w.readAt + SHORT_HOP : locator.size;
        while (kept > 0 && at < stop) {
            const unsigned char step = w.steps->of[state][source[at]];
            if ((step & STEP_STAYS) == 0)
                break;
            state = step & STEP_STATE;
            kept -= (step & STEP_KEPT) != 0 ? 1 : 0;
            ++at;
        }
        if (kept == 0) {
            w.prepass.insideBraces = (state & STEP_INSIDE) != 0;
            w.prepass.atLineStart = (state & STEP_AT_LINE_START) != 0;
            w.straight = state == 0 ? &straight_of(locator) : nullptr;
            w.readAt = at;
            w.lastRead = at - 1;
            w.passed = filtered + 1;
            return w.lastRead;
        }
    }
    return read_offset_of_filtered(locator, filtered);
}

// print_location_and_room for a warning, with a place later in the line of the last one, a few
// columns on, written here: the last place is copied in blocks and its column counted up in
// place.
inline char* print_warning_place_and_room(Printed& printed, Locator& locator,
                                          std::size_t readOffset, std::size_t more)
{
    if (more > PRINT_ROOM_LIMIT - QUICK_PLACE)
        return print_location_and_room(printed, locator, readOffset, true, more);
    const std::size_t offset = readOffset - locator.quickStart;
    bool set = false;
    if (offset <= locator.quickSpan) {
        char* const place = locator.placeText;
        const std::size_t step = offset - locator.placeOffset;
        set = step == 0;
        if (step - 1 < 9) {
            char& last = place[locator.columnEnd - 1];
            if (last + step <= '9') {
                last = static_cast<char>(last + step);
                locator.placeOffset = offset;
                set = true;
            } else {
                set = carry_column(locator, offset);
            }
        } else if (!set) {
            set = move_column(locator, offset);
        }
    } else {
        set = move_line(locator, readOffset);
    }
    if (set) {
        char* const block = printed.block.get();
        char* const at = block != nullptr && printed.used <= PRINT_BLOCK_SIZE - QUICK_PLACE - more
                             ? block + printed.used
                             : print_room(printed, QUICK_PLACE + more);
        copy_place(at, locator.placeText, locator.placeLength);
        printed.used += locator.placeLength;
        return at + locator.placeLength;
    }
    return print_location_and_room(printed, locator, readOffset, true, more);
}
