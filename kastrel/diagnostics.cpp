// Located messages and "skipped" reports.
#include "diagnostics.h"

#include <string>

#include "kastrel_messages.h"
#include "listening.h"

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

// Bytes of the code page shown as UTF-8; a byte that is no character on its own (half of a
// double-byte pair) is shown as the replacement character.
void print_in_utf8(Printed& printed, const CodePage& codePage, const unsigned char* bytes,
                   std::size_t length)
{
    std::string text;
    std::size_t i = 0;
    while (i < length) {
        std::uint32_t codePoint = 0;
        std::size_t used = decode_code_page(codePage, bytes + i, length - i, codePoint);
        append_utf8(text, used == 0 ? REPLACEMENT_CHARACTER : codePoint);
        i += used == 0 ? 1 : used;
    }
    print_bytes(printed, text.data(), text.size());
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
    if (!shows_report(diagnostics))
        return;
    Printed& printed = diagnostics.printed;
    if (diagnostics.locator != nullptr)
        print_location(printed, *diagnostics.locator,
                       read_offset_of_filtered(*diagnostics.locator, filtered),
                       !diagnostics.strict);
    print_message(printed, MSG_SKIPPED);
    if (diagnostics.codePage == nullptr) {
        print_bytes(printed, reinterpret_cast<const char*>(value), length);
    } else if (length > 1 && value[0] == '{') {
        // A key name (a character's report never begins with '{'): its braces are its own, so
        // a lead byte right before the closing one is half a pair, not a character with it.
        const bool closed = value[length - 1] == '}';
        print_bytes(printed, "{", 1);
        print_in_utf8(printed, *diagnostics.codePage, value + 1, length - (closed ? 2 : 1));
        if (closed)
            print_bytes(printed, "}", 1);
    } else {
        print_in_utf8(printed, *diagnostics.codePage, value, length);
    }
    print_bytes(printed, "\n", 1);
    if (diagnostics.listener != nullptr)
        hear_report(diagnostics, diagnostics.strict);
}
