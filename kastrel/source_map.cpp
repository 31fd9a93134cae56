// Offsets in the source as read, lines and columns.
#include "source_map.h"

#include <cstring>
#include <string>

#include "run_messages.h"
#include "word_scan.h"

namespace {

constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

bool has_byte_order_mark(const unsigned char* source, std::size_t size)
{
    return size >= 3 && std::memcmp(source, BYTE_ORDER_MARK, 3) == 0;
}

// The end of the run of bytes below 0x80 that starts at pos.
std::size_t ascii_end(const unsigned char* source, std::size_t size, std::size_t pos)
{
    while (size - pos >= 8) {
        const std::uint64_t high = load_word(source + pos) & WORD_HIGHS;
        if (high != 0 && least_significant_first())
            return pos + first_marked(high);
        if (high != 0)
            break;
        pos += 8;
    }
    while (pos < size && source[pos] < 0x80)
        ++pos;
    return pos;
}

// The code-page bytes of the UTF-8 character at pos (1 or 2) and its length in the source. A
// source that was converted has a character there; anything else stands for itself.
std::size_t convert_character(const CodePage& codePage, const unsigned char* source,
                              std::size_t size, std::size_t pos, unsigned char bytes[2],
                              std::size_t& count)
{
    std::uint32_t codePoint = 0;
    const std::size_t length = decode_utf8(source + pos, size - pos, codePoint);
    count = length == 0 ? 0 : encode_code_page(codePage, codePoint, bytes);
    if (count == 0) {
        bytes[0] = source[pos];
        count = 1;
    }
    return length == 0 ? 1 : length;
}

// The walk through a UTF-8 source: runs of ASCII go to the pre-pass as they are, every other
// character as its code-page bytes. Stops once kept filtered bytes more have been passed.
void walk_converted(const Locator& locator, SourceWalk& w, std::size_t& kept)
{
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    if (!w.begun) {
        w.begun = true;
        if (has_byte_order_mark(source, size))
            w.readAt = 3;
    }
    while (kept > 0) {
        if (w.pendingAt < w.pendingCount) {
            w.pendingAt = walk_prepass(w.prepass, w.pending, w.pendingAt + 1, w.pendingAt, kept);
            if (kept == 0)
                w.lastRead = w.pendingRead;
            continue;
        }
        if (w.readAt >= size)
            return;
        if (source[w.readAt] < 0x80) {
            if (w.asciiEnd <= w.readAt)
                w.asciiEnd = ascii_end(source, size, w.readAt);
            w.readAt = walk_prepass(w.prepass, source, w.asciiEnd, w.readAt, kept);
            if (kept == 0)
                w.lastRead = w.readAt - 1;
            continue;
        }
        w.pendingRead = w.readAt;
        w.readAt +=
            convert_character(*locator.codePage, source, size, w.readAt, w.pending, w.pendingCount);
        w.pendingAt = 0;
    }
}

}  // namespace

std::size_t read_offset_of_converted(Locator& locator, std::size_t converted)
{
    if (locator.codePage == nullptr)
        return converted;
    // Only a run-ending message of the pre-pass asks: once a run, from the start.
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    std::size_t pos = has_byte_order_mark(source, size) ? 3 : 0;
    std::size_t at = 0;  // converted bytes before pos
    while (pos < size) {
        if (source[pos] < 0x80) {
            const std::size_t end = ascii_end(source, size, pos);
            if (converted < at + (end - pos))
                return pos + (converted - at);
            at += end - pos;
            pos = end;
            continue;
        }
        unsigned char bytes[2];
        std::size_t count = 0;
        const std::size_t length =
            convert_character(*locator.codePage, source, size, pos, bytes, count);
        if (converted < at + count)
            return pos;
        at += count;
        pos += length;
    }
    return size;
}

std::size_t read_offset_of_filtered(Locator& locator, std::size_t filtered)
{
    SourceWalk& w = locator.walk;
    if (w.passed > 0 && filtered + 1 == w.passed)
        return w.lastRead;
    if (filtered + 1 < w.passed)
        w = SourceWalk();  // before the place of the last lookup: from the start again
    std::size_t kept = filtered + 1 - w.passed;
    if (w.steps != nullptr) {
        // In the main loop: by words, and steps of a table.
        w.readAt = walk_main_line(w.prepass, locator.source, locator.size, w.readAt, kept,
                                  locator.codePage != nullptr);
        if (kept == 0) {
            w.passed = filtered + 1;
            w.lastRead = w.readAt - 1;
            w.straight = walk_goes_straight(w.prepass) ? &straight_of(locator) : nullptr;
            return w.lastRead;
        }
    }
    if (locator.codePage == nullptr) {
        // A place a few filtered bytes on, as for reports one after another: a few steps
        // of the walk find it, byte by byte (the walk takes no whole words for so few).
        // Past SHORT_STEPS bytes, the walk goes on by its words.
        if (kept < 8 && !locator.plain) {
            constexpr std::size_t SHORT_STEPS = 16;
            const std::size_t stop =
                locator.size - w.readAt < SHORT_STEPS ? locator.size : w.readAt + SHORT_STEPS;
            while (kept > 0 && w.readAt < stop)
                kept -= walk_prepass_byte(w.prepass, locator.source[w.readAt++]) ? 1 : 0;
        }
        if (kept > 0)
            w.readAt = walk_prepass(w.prepass, locator.source, locator.size, w.readAt, kept);
        w.lastRead = w.readAt - 1;
    } else {
        walk_converted(locator, w, kept);
    }
    w.passed = filtered + 1 - kept;
    w.steps = nullptr;
    w.straight = nullptr;
    if (kept > 0) {
        w.lastRead = locator.size;  // past the end: the end
        return locator.size;
    }
    if (!locator.plain && w.prepass.scan == WALK_MAIN && w.pendingAt >= w.pendingCount) {
        w.steps = locator.codePage == nullptr ? &main_steps : &main_ascii_steps;
        if (walk_goes_straight(w.prepass))
            w.straight = &straight_of(locator);
    }
    return w.lastRead;
}

namespace {

// No place is written the quick way until the next is written in full: an offset from
// quickStart is never at most quickSpan.
void stop_quick_places(Locator& locator)
{
    locator.quickStart = SIZE_MAX;
    locator.quickSpan = 0;
}

// The decimal digits of n, written to the end of digits; returns where they begin.
char* decimal_digits(std::size_t n, char* end)
{
    do {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

// Brings the line count up to readOffset. Within the line counted to, up to its line feed, it
// stands as it is: places in one line cost no search.
void count_lines(Locator& locator, std::size_t readOffset)
{
    if (readOffset < locator.countedTo) {
        locator.countedTo = 0;  // a place before the last one: count again from the start
        locator.line = 1;
        locator.lineStart = 0;
        locator.lineEnd = 0;
        locator.placeLine = 0;
        stop_quick_places(locator);
    }
    locator.countedTo = readOffset;
    if (locator.placeLine != 0 && readOffset <= locator.lineEnd)
        return;
    const unsigned char* at = locator.source + locator.lineStart;
    const unsigned char* const end = locator.source + readOffset;
    while (at < end) {
        const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (lineFeed == nullptr)
            break;
        at = static_cast<const unsigned char*>(lineFeed) + 1;
        ++locator.line;
    }
    locator.lineStart = static_cast<std::size_t>(at - locator.source);
    const void* lineFeed = locator.lineStart < locator.size
                               ? std::memchr(at, '\n', locator.size - locator.lineStart)
                               : nullptr;
    locator.lineEnd = lineFeed == nullptr
                          ? locator.size
                          : static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) -
                                                     locator.source);
}

// The longest column and mark, so that room for a place is made once a line.
constexpr std::size_t COLUMN_DIGITS = 20;
constexpr std::size_t MARK_ROOM = 16;
static_assert(std::char_traits<char>::length(MSG_WARNING_MARK) + 2 <= MARK_ROOM &&
                  std::char_traits<char>::length(MSG_ERROR_MARK) + 2 <= MARK_ROOM,
              "both marks fit their room");

// ": " and a mark, padded with zeros to MARK_ROOM.
struct MarkText {
    char bytes[MARK_ROOM];
    std::size_t length;
};

constexpr MarkText mark_text(const char* mark)
{
    MarkText text{};
    text.bytes[0] = ':';
    text.bytes[1] = ' ';
    std::size_t length = 2;
    for (; mark[length - 2] != '\0'; ++length)
        text.bytes[length] = mark[length - 2];
    text.length = length;
    return text;
}

constexpr MarkText WARNING_TEXT = mark_text(MSG_WARNING_MARK);
constexpr MarkText ERROR_TEXT = mark_text(MSG_ERROR_MARK);

// Writes the decimal digits of n at at, copied as COLUMN_DIGITS bytes (those past the digits are
// written over by what follows); returns the end of the digits.
char* write_number(char* at, std::size_t n)
{
    char digits[2 * COLUMN_DIGITS];
    char* const end = digits + COLUMN_DIGITS;
    const char* const first = decimal_digits(n, end);
    std::memcpy(at, first, COLUMN_DIGITS);
    return at + (end - first);
}

// Writes "COLUMN: " and the mark into place at its column.
void write_column(Locator& locator, std::size_t column, bool warning)
{
    char* const at = write_number(locator.placeText + locator.columnAt, column);
    locator.columnEnd = static_cast<std::size_t>(at - locator.placeText);
    const MarkText& mark = warning ? WARNING_TEXT : ERROR_TEXT;
    std::memcpy(at, mark.bytes, MARK_ROOM);
    locator.placeLength = locator.columnEnd + mark.length;
}

// The line of the place, the one before the locator's, counted up in place: false when it
// needs a digit more.
bool count_line_up(Locator& locator)
{
    char* const first = locator.placeText + locator.name.size() + 1;
    char* digit = locator.placeText + locator.columnAt - 2;  // before the ':' of the line
    while (digit >= first && *digit == '9')
        *digit-- = '0';
    if (digit < first)
        return false;
    ++*digit;
    return true;
}

// Writes "NAME:LINE:COLUMN: " and the mark into place, in full.
void write_place(Locator& locator, std::size_t column, bool warning)
{
    std::string& place = locator.place;
    const std::size_t nameLength = locator.name.size();
    // The place's text with room for each copy of a number or a mark past its end, and for a
    // copy of QUICK_PLACE bytes.
    const std::size_t most = nameLength + 2 + 2 * COLUMN_DIGITS + MARK_ROOM + QUICK_PLACE;
    if (place.size() < most) {
        place.resize(most);
        locator.placeLine = 0;
    }
    char* const start = &place[0];
    locator.placeText = start;
    if (locator.placeLine == 0)
        std::memcpy(start, locator.name.data(), nameLength);
    if (locator.placeLine == 0 || locator.line != locator.placeLine + 1 ||
        !count_line_up(locator)) {
        char* at = start + nameLength;
        *at++ = ':';
        at = write_number(at, locator.line);
        *at++ = ':';
        locator.columnAt = static_cast<std::size_t>(at - start);
    }
    write_column(locator, column, warning);
    locator.placeLine = locator.line;
    locator.placeOffset = column - 1;
    const bool quick =
        !locator.plain && warning && !locator.keepPlaces && locator.placeLength <= QUICK_PLACE;
    locator.quickStart = quick ? locator.lineStart : SIZE_MAX;
    locator.quickSpan = quick ? locator.lineEnd - locator.lineStart : 0;
}

}  // namespace

bool move_line(Locator& locator, std::size_t readOffset)
{
    if (locator.quickStart == SIZE_MAX || readOffset <= locator.lineEnd ||
        readOffset > locator.size)
        return false;
    // The line of the last place ends in a line feed before readOffset: each line feed found
    // after it and before readOffset begins a line more, and the first one found at or after
    // readOffset ends readOffset's line.
    const unsigned char* const source = locator.source;
    const std::size_t size = locator.size;
    std::size_t line = locator.line;
    std::size_t start = locator.lineEnd + 1;
    std::size_t end = size;
    while (true) {
        ++line;
        const void* next = start < size ? std::memchr(source + start, '\n', size - start) : nullptr;
        end = next == nullptr
                  ? size
                  : static_cast<std::size_t>(static_cast<const unsigned char*>(next) - source);
        if (end >= readOffset)
            break;
        start = end + 1;
    }
    const bool nextLine = line == locator.line + 1;
    locator.line = line;
    locator.lineStart = start;
    locator.lineEnd = end;
    locator.countedTo = readOffset;
    const std::size_t offset = readOffset - start;
    if (nextLine && offset < 9 && locator.columnEnd - locator.columnAt == 1) {
        if (count_line_up(locator)) {
            // The line's digits counted up in place, and the column's one digit set: nothing
            // else of the place moves.
            locator.placeText[locator.columnAt] = static_cast<char>('1' + offset);
            locator.placeLine = line;
            locator.placeOffset = offset;
            locator.quickStart = start;
            locator.quickSpan = end - start;
            return true;
        }
        locator.placeLine = 0;  // its digits are spent: the place is written in full
    }
    write_place(locator, offset + 1, true);
    return locator.quickStart != SIZE_MAX;
}

bool place_next_line(Locator& locator, std::size_t lineFeed)
{
    ++locator.line;
    locator.lineStart = lineFeed + 1;
    locator.countedTo = locator.lineStart;
    const std::size_t rest = locator.size - locator.lineStart;
    const void* next =
        rest == 0 ? nullptr : std::memchr(locator.source + locator.lineStart, '\n', rest);
    locator.lineEnd =
        next == nullptr
            ? locator.size
            : static_cast<std::size_t>(static_cast<const unsigned char*>(next) - locator.source);
    write_place(locator, 1, true);
    return locator.quickStart != SIZE_MAX;
}

bool move_column(Locator& locator, std::size_t offset)
{
    write_column(locator, offset + 1, true);
    locator.placeOffset = offset;
    if (locator.placeLength <= QUICK_PLACE)
        return true;
    stop_quick_places(locator);
    return false;
}

bool carry_column(Locator& locator, std::size_t offset)
{
    char* const digits = locator.placeText + locator.columnAt;
    std::size_t i = locator.columnEnd - locator.columnAt - 1;
    digits[i] = static_cast<char>(digits[i] + (offset - locator.placeOffset) - 10);
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) {
        // A digit more: what follows the column moves on by one.
        if (locator.placeLength + 1 > QUICK_PLACE) {
            stop_quick_places(locator);
            return false;
        }
        std::memmove(digits + 1, digits, locator.placeLength - locator.columnAt);
        digits[0] = '1';
        ++locator.columnEnd;
        ++locator.placeLength;
    } else {
        ++digits[i - 1];
    }
    locator.placeOffset = offset;
    return true;
}

char* print_location_and_room(Printed& printed, Locator& locator, std::size_t readOffset,
                              bool warning, std::size_t more)
{
    if (readOffset > locator.size)
        readOffset = locator.size;
    count_lines(locator, readOffset);
    const std::size_t column = readOffset - locator.lineStart + 1;
    write_place(locator, column, warning);

    const std::size_t prefixAt = printed.kept.size() + printed.used;
    const std::size_t length = locator.placeLength;
    char* rest = nullptr;
    if (length + more <= PRINT_ROOM_LIMIT) {
        char* const start = print_room(printed, length + more);
        std::memcpy(start, locator.place.data(), length);
        printed.used += length;
        rest = start + length;
    } else {
        print_bytes(printed, locator.place.data(), length);
    }
    if (locator.keepPlaces)
        locator.places.push_back(LocatedPlace{readOffset, locator.line, column, prefixAt,
                                              printed.kept.size() + printed.used, warning});
    if (rest == nullptr && more > 0)
        rest = print_room(printed, more);
    return rest;
}

void print_location(Printed& printed, Locator& locator, std::size_t readOffset, bool warning)
{
    print_location_and_room(printed, locator, readOffset, warning, 0);
}
