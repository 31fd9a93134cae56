// Located messages and "skipped" reports.
#include "diagnostics.h"

#include <cstring>
#include <string>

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

// Counts one report; false once the limit of reports shown is passed.
bool shows_report(Diagnostics& diagnostics)
{
    return ++diagnostics.reports <= diagnostics.reportLimit;
}

}  // namespace

void print_diagnostic(Diagnostics& diagnostics, TextKind kind, std::size_t offset,
                      const char* message)
{
    if (!shows_report(diagnostics))
        return;
    if (diagnostics.locator != nullptr)
        print_location(diagnostics.printed, *diagnostics.locator,
                       read_offset(*diagnostics.locator, kind, offset), false);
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
    Printed& printed = diagnostics.printed;
    const std::size_t most = SKIPPED_LENGTH + MOST_UTF8_PER_BYTE * length + 1;
    if (most <= PRINT_ROOM_LIMIT) {
        // The place and the report in one room when they fit.
        char* const at =
            diagnostics.locator == nullptr
                ? print_room(printed, most)
                : print_location_and_room(printed, *diagnostics.locator,
                                          read_offset_of_filtered(*diagnostics.locator, filtered),
                                          !diagnostics.strict, most);
        std::memcpy(at, MSG_SKIPPED, SKIPPED_LENGTH);
        std::size_t written = SKIPPED_LENGTH;
        written += write_reported(at + written, diagnostics.codePage, value, length);
        at[written++] = '\n';
        printed.used += written;
    } else {
        // A longer value than any report holds: in pieces.
        if (diagnostics.locator != nullptr)
            print_location(printed, *diagnostics.locator,
                           read_offset_of_filtered(*diagnostics.locator, filtered),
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
