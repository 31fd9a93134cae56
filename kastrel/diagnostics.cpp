// Located messages and "skipped" reports.
#include "diagnostics.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code_page_layout.h"
#include "kastrel_messages.h"
#include "listening.h"
#include "word_scan.h"

namespace {

std::size_t read_offset(Locator& locator, TextKind kind, std::size_t offset)
{
    switch (kind) {
    case IN_FILTERED:
        return read_offset_of_filtered(locator, offset);
    case IN_CONVERTED:
        return read_offset_of_converted(locator, offset);
    case IN_READ:
        break;
    }
    return offset;
}

constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr std::size_t SKIPPED_LENGTH = 10;     // "skipped : "
constexpr std::size_t MOST_UTF8_PER_BYTE = 3;  // no character of a code page takes more a byte

// Bytes of the code page shown as UTF-8, written to out; a byte that is no character on its own
// (half of a double-byte pair) is shown as the replacement character. Returns the bytes written,
// at most MOST_UTF8_PER_BYTE for each byte shown.
std::size_t write_in_utf8(char* out, const CodePage& codePage, const unsigned char* bytes,
                          std::size_t length)
{
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < length) {
        if (bytes[i] < KEPT_BELOW) {
            out[written++] = static_cast<char>(bytes[i++]);
            continue;
        }
        std::uint32_t codePoint = 0;
        std::size_t used = decode_in_page(codePage, bytes + i, length - i, codePoint);
        written += utf8_form(used == 0 ? REPLACEMENT_CHARACTER : codePoint, out + written);
        i += used == 0 ? 1 : used;
    }
    return written;
}

// The reported bytes as they are printed: as they are, or in UTF-8 with a code page.
std::size_t write_reported(char* out, const CodePage* codePage, const unsigned char* value,
                           std::size_t length)
{
    // ASCII, which every page keeps as it is, the usual bytes of a report, as they stand.
    static_assert(KEPT_BELOW == 0x80, "a byte is kept as it is when its high bit is clear");
    if (codePage == nullptr || !any_high_bit(value, length)) {
        std::memcpy(out, value, length);
        return length;
    }
    if (length > 1 && value[0] == '{') {
        // A key name (a character's report never begins with '{'): its braces are its own, so
        // a lead byte right before the closing one is half a pair, not a character with it.
        const bool closed = value[length - 1] == '}';
        out[0] = '{';
        std::size_t written =
            1 + write_in_utf8(out + 1, *codePage, value + 1, length - (closed ? 2 : 1));
        if (closed)
            out[written++] = '}';
        return written;
    }
    return write_in_utf8(out, *codePage, value, length);
}

// The bytes of the texts of the reports shown so far, without their places: each located
// text runs from its message to the next place or to the first unplaced report, the unplaced
// ones to the end of what is printed.
std::size_t shown_text_bytes(Diagnostics& diagnostics)
{
    const std::size_t end = diagnostics.printed.kept.size() + diagnostics.printed.used;
    if (diagnostics.locator == nullptr || !diagnostics.locator->keepPlaces)
        return end;
    const std::size_t placedEnd = std::min(end, diagnostics.unplacedAt);
    const std::vector<LocatedPlace>& places = diagnostics.locator->places;
    if (places.empty())
        return end - placedEnd;
    while (diagnostics.placesMeasured + 1 < places.size()) {
        diagnostics.textsMeasured += places[diagnostics.placesMeasured + 1].prefixAt -
                                     places[diagnostics.placesMeasured].messageAt;
        ++diagnostics.placesMeasured;
    }
    return diagnostics.textsMeasured + (placedEnd - places.back().messageAt) + (end - placedEnd);
}

// The locator of the report just counted: none past placeLimit.
Locator* report_locator(Diagnostics& diagnostics)
{
    if (diagnostics.locator == nullptr || diagnostics.reports <= diagnostics.placeLimit)
        return diagnostics.locator;
    if (diagnostics.unplacedAt == SIZE_MAX)
        diagnostics.unplacedAt = diagnostics.printed.kept.size() + diagnostics.printed.used;
    return nullptr;
}

// Counts one report; false once the limit of reports shown is passed.
bool shows_report(Diagnostics& diagnostics)
{
    if (diagnostics.reportTextLimit != SIZE_MAX && diagnostics.reports < diagnostics.reportLimit &&
        shown_text_bytes(diagnostics) >= diagnostics.reportTextLimit)
        diagnostics.reportLimit = diagnostics.reports;
    return ++diagnostics.reports <= diagnostics.reportLimit;
}

}  // namespace

void print_diagnostic(Diagnostics& diagnostics, TextKind kind, std::size_t offset,
                      const char* message)
{
    if (!shows_report(diagnostics))
        return;
    if (Locator* const locator = report_locator(diagnostics))
        print_location(diagnostics.printed, *locator, read_offset(*locator, kind, offset), false);
    print_message(diagnostics.printed, message);
    if (diagnostics.listener != nullptr)
        hear_report(diagnostics, true);
}

void print_skipped(Diagnostics& diagnostics, std::size_t filtered, const unsigned char* value,
                   std::size_t length)
{
    if (diagnostics.quiet && !diagnostics.strict)
        return;
    if (length <= 2 && skips_quickly(diagnostics) &&
        prints_as_read(diagnostics.codePage, value, length)) {
        print_skipped_quickly<false>(diagnostics, filtered, value, length);
        return;
    }
    if (!shows_report(diagnostics))
        return;
    Locator* const locator = report_locator(diagnostics);
    Printed& printed = diagnostics.printed;
    const std::size_t most = SKIPPED_LENGTH + MOST_UTF8_PER_BYTE * length + 1;
    if (most <= PRINT_ROOM_LIMIT) {
        // The place and the report in one room when they fit.
        char* const at = locator == nullptr
                             ? print_room(printed, most)
                             : print_location_and_room(printed, *locator,
                                                       read_offset_of_filtered(*locator, filtered),
                                                       !diagnostics.strict, most);
        std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
        std::size_t written = SKIPPED_LENGTH;
        written += write_reported(at + written, diagnostics.codePage, value, length);
        at[written++] = '\n';
        printed.used += written;
    } else {
        // A longer value than any report holds: in pieces.
        if (locator != nullptr)
            print_location(printed, *locator, read_offset_of_filtered(*locator, filtered),
                           !diagnostics.strict);
        print_message(printed, MSG_SKIPPED);
        std::string shown(MOST_UTF8_PER_BYTE * length, '\0');
        shown.resize(write_reported(&shown[0], diagnostics.codePage, value, length));
        print_bytes(printed, shown.data(), shown.size());
        print_bytes(printed, "\n", 1);
    }
    if (diagnostics.listener != nullptr)
        hear_report(diagnostics, diagnostics.strict);
}
