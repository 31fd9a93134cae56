// Offset maps, lines and columns of the source as read.
#include "source_map.h"

#include <algorithm>
#include <cstring>

std::size_t original_offset(const OffsetMap& map, std::size_t derived)
{
    auto after = std::upper_bound(
        map.breaks.begin(), map.breaks.end(), derived,
        [](std::size_t offset, const OffsetBreak& b) { return offset < b.derived; });
    if (after == map.breaks.begin())
        return derived;
    const OffsetBreak& b = *(after - 1);
    return b.original + (derived - b.derived);
}

std::size_t read_offset_of_converted(const Locator& locator, std::size_t converted)
{
    std::size_t offset = original_offset(locator.convertedToRead, converted);
    // The second byte of a double-byte character points inside its UTF-8 form.
    while (locator.utf8 && offset > 0 && offset < locator.size &&
           (locator.source[offset] & 0xC0) == 0x80)
        --offset;
    return offset;
}

std::size_t read_offset_of_filtered(const Locator& locator, std::size_t filtered)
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

void print_location(Printed& printed, Locator& locator, std::size_t readOffset)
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
    if (locator.keepPlaces)
        locator.places.push_back(
            LocatedPlace{locator.line, column, prefixAt, printed.kept.size() + printed.used});
}
