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
    if (locator.codePage == nullptr) {
        w.readAt = walk_prepass(w.prepass, locator.source, locator.size, w.readAt, kept);
        w.lastRead = w.readAt - 1;
    } else {
        walk_converted(locator, w, kept);
    }
    w.passed = filtered + 1 - kept;
    if (kept > 0) {
        w.lastRead = locator.size;  // past the end: the end
        return locator.size;
    }
    return w.lastRead;
}

namespace {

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
        locator.linePrefixLength = 0;
    }
    locator.countedTo = readOffset;
    if (locator.linePrefixLength != 0 && readOffset <= locator.lineEnd)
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
    // "NAME:LINE:", padded with zeros to whole words.
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    const char* first = decimal_digits(locator.line, digitsEnd);
    std::string& prefix = locator.linePrefix;
    prefix = locator.name;
    prefix += ':';
    prefix.append(first, static_cast<std::size_t>(digitsEnd - first));
    prefix += ':';
    locator.linePrefixLength = prefix.size();
    prefix.resize((prefix.size() + 7) / 8 * 8, '\0');
}

// ": " and a mark, padded with zeros to two words.
constexpr std::size_t MARK_WORDS = 16;
static_assert(std::char_traits<char>::length(MSG_WARNING_MARK) + 2 <= MARK_WORDS &&
                  std::char_traits<char>::length(MSG_ERROR_MARK) + 2 <= MARK_WORDS,
              "both marks fit in two words");

struct MarkWords {
    char bytes[MARK_WORDS];
    std::size_t length;
};

MarkWords mark_words(const char* mark)
{
    MarkWords words{};
    words.bytes[0] = ':';
    words.bytes[1] = ' ';
    words.length = 2 + std::strlen(mark);
    std::memcpy(words.bytes + 2, mark, words.length - 2);
    return words;
}

// The decimal digits of the column, kept from the last place: one more than the last (the
// next report on the same line, the usual case) is counted up in place.
void set_column_digits(Locator& locator, std::size_t column)
{
    char* const digits = locator.columnDigits;
    std::size_t& length = locator.columnLength;
    if (length != 0 && column == locator.lastColumn + 1) {
        std::size_t i = length;
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            std::memmove(digits + 1, digits, length++);
            digits[0] = '1';
        }
    } else {
        char written[COLUMN_DIGITS];
        char* const end = written + sizeof written;
        const char* const first = decimal_digits(column, end);
        length = static_cast<std::size_t>(end - first);
        std::memcpy(digits, first, length);
    }
    locator.lastColumn = column;
}

}  // namespace

void print_location(Printed& printed, Locator& locator, std::size_t readOffset, bool warning)
{
    if (readOffset > locator.size)
        readOffset = locator.size;
    count_lines(locator, readOffset);

    const std::size_t column = readOffset - locator.lineStart + 1;
    const std::size_t prefixAt = printed.kept.size() + printed.used;
    const std::string& line = locator.linePrefix;
    const std::size_t lineLength = locator.linePrefixLength;
    // The line's prefix in whole words, the column, then ": " and the mark as one word pair
    // (both fit in it): what is written past the end is written over by what follows.
    constexpr std::size_t MOST_DIGITS = COLUMN_DIGITS;
    static const MarkWords warningMark = mark_words(MSG_WARNING_MARK);
    static const MarkWords errorMark = mark_words(MSG_ERROR_MARK);
    const MarkWords& marks = warning ? warningMark : errorMark;
    const char* const mark = marks.bytes;
    const std::size_t markLength = marks.length;
    if (line.size() + MOST_DIGITS + MARK_WORDS <= PRINT_ROOM_LIMIT) {
        char* const start = print_room(printed, line.size() + MOST_DIGITS + MARK_WORDS);
        for (std::size_t i = 0; i < line.size(); i += 8)
            std::memcpy(start + i, line.data() + i, 8);
        char* at = start + lineLength;
        set_column_digits(locator, column);
        std::memcpy(at, locator.columnDigits, COLUMN_DIGITS);
        at += locator.columnLength;
        std::memcpy(at, mark, MARK_WORDS);
        at += markLength;
        printed.used += static_cast<std::size_t>(at - start);
    } else {
        char digits[24];
        char* const digitsEnd = digits + sizeof digits;
        const char* const first = decimal_digits(column, digitsEnd);
        print_bytes(printed, line.data(), lineLength);
        print_bytes(printed, first, static_cast<std::size_t>(digitsEnd - first));
        print_bytes(printed, mark, markLength);
    }
    if (locator.keepPlaces)
        locator.places.push_back(LocatedPlace{readOffset, locator.line, column, prefixAt,
                                              printed.kept.size() + printed.used, warning});
}
