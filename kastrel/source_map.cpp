// Offset maps, lines and columns of the source as read.
#include "source_map.h"

#include <cstring>

#include "run_messages.h"

namespace {

void append_number(std::vector<unsigned char>& bytes, std::size_t n)
{
    while (n >= 0x80) {
        bytes.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    bytes.push_back(static_cast<unsigned char>(n));
}

std::size_t take_number(const std::vector<unsigned char>& bytes, std::size_t& at)
{
    std::size_t n = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char b = bytes[at++];
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (b < 0x80)
            return n;
    }
}

}  // namespace

void note_break(OffsetMap& map, std::size_t derived, std::size_t original)
{
    append_number(map.steps, derived - map.lastDerived);
    append_number(map.steps, original - map.lastOriginal);
    map.lastDerived = derived;
    map.lastOriginal = original;
    ++map.breaks;
}

std::size_t original_offset(OffsetMap& map, std::size_t derived)
{
    if (map.breaks == 0)
        return derived;
    if (map.readBreak == 0 || derived < map.readDerived) {
        // Before the place of the last lookup: from the start again.
        map.readAt = 0;
        map.readBreak = 0;
        map.readDerived = 0;
        map.readOriginal = 0;
    }
    while (map.readBreak < map.breaks) {
        std::size_t at = map.readAt;
        const std::size_t nextDerived = map.readDerived + take_number(map.steps, at);
        const std::size_t nextOriginal = map.readOriginal + take_number(map.steps, at);
        if (map.readBreak > 0 && nextDerived > derived)
            break;
        map.readAt = at;
        map.readDerived = nextDerived;
        map.readOriginal = nextOriginal;
        ++map.readBreak;
    }
    if (derived < map.readDerived)
        return derived;  // before the first break: nothing was dropped there yet
    return map.readOriginal + (derived - map.readDerived);
}

bool next_break(const OffsetMap& map, BreakReader& reader)
{
    if (reader.read == map.breaks)
        return false;
    reader.derived += take_number(map.steps, reader.at);
    reader.original += take_number(map.steps, reader.at);
    ++reader.read;
    return true;
}

std::size_t read_offset_of_converted(Locator& locator, std::size_t converted)
{
    std::size_t offset = original_offset(locator.convertedToRead, converted);
    // The second byte of a double-byte character points inside its UTF-8 form.
    while (locator.utf8 && offset > 0 && offset < locator.size &&
           (locator.source[offset] & 0xC0) == 0x80)
        --offset;
    return offset;
}

std::size_t read_offset_of_filtered(Locator& locator, std::size_t filtered)
{
    return read_offset_of_converted(locator,
                                    original_offset(locator.filteredToConverted, filtered));
}

namespace {

void print_number(Printed& printed, std::size_t n)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    char* at = print_room(printed, count);
    for (std::size_t i = 0; i < count; ++i)
        at[i] = digits[count - 1 - i];
    printed.used += count;
}

}  // namespace

void print_location(Printed& printed, Locator& locator, std::size_t readOffset, bool warning)
{
    if (readOffset > locator.size)
        readOffset = locator.size;
    if (readOffset < locator.countedTo) {
        locator.countedTo = 0;  // a place before the last one: count again from the start
        locator.line = 1;
        locator.lineStart = 0;
    }
    const unsigned char* at = locator.source + locator.countedTo;
    const unsigned char* end = locator.source + readOffset;
    while (at < end) {
        const void* lineFeed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (lineFeed == nullptr)
            break;
        at = static_cast<const unsigned char*>(lineFeed) + 1;
        ++locator.line;
        locator.lineStart = static_cast<std::size_t>(at - locator.source);
    }
    locator.countedTo = readOffset;

    const std::size_t column = readOffset - locator.lineStart + 1;
    const std::size_t prefixAt = printed.kept.size() + printed.used;
    print_bytes(printed, locator.name.data(), locator.name.size());
    print_bytes(printed, ":", 1);
    print_number(printed, locator.line);
    print_bytes(printed, ":", 1);
    print_number(printed, column);
    print_bytes(printed, ": ", 2);
    print_message(printed, warning ? MSG_WARNING_MARK : MSG_ERROR_MARK);
    if (locator.keepPlaces)
        locator.places.push_back(LocatedPlace{readOffset, locator.line, column, prefixAt,
                                              printed.kept.size() + printed.used, warning});
}
