// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

#include <cstdint>
#include <cstring>

#include "delimited_field.h"
#include "kastrel_messages.h"
#include "macro_file.h"

namespace {

// What the main loop does with each byte value.
enum ByteClass : unsigned char {
    COPIED,      // copied; clears atLineStart
    LINE_BREAK,  // NUL, tab, line feed, carriage return: dropped; sets atLineStart
    SPACE,       // copied outside braces, dropped inside; leaves atLineStart
    QUOTE,       // a title, copied verbatim
    SEMICOLON,   // a comment at the start of a line, copied elsewhere
    OPEN_BRACE,
    CLOSE_BRACE,
};

struct ByteClasses {
    ByteClass of[256];
    // Bytes that continue a run of copied bytes outside braces: once an ordinary byte has
    // cleared atLineStart, a space, a ';' and a '}' are copied like it and change no flag.
    bool continuesRun[256];
};

constexpr ByteClasses build_byte_classes()
{
    ByteClasses classes{};
    for (ByteClass& c : classes.of)
        c = COPIED;
    classes.of[0x00] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\t')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\n')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>('\r')] = LINE_BREAK;
    classes.of[static_cast<unsigned char>(' ')] = SPACE;
    classes.of[static_cast<unsigned char>('"')] = QUOTE;
    classes.of[static_cast<unsigned char>(';')] = SEMICOLON;
    classes.of[static_cast<unsigned char>('{')] = OPEN_BRACE;
    classes.of[static_cast<unsigned char>('}')] = CLOSE_BRACE;
    for (std::size_t c = 0; c < 256; ++c) {
        ByteClass k = classes.of[c];
        classes.continuesRun[c] = k == COPIED || k == SPACE || k == SEMICOLON || k == CLOSE_BRACE;
    }
    return classes;
}

constexpr ByteClasses byte_classes = build_byte_classes();

constexpr std::uint64_t ONES = 0x0101010101010101u;
constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Whether any byte of the word is below n (n at most 0x80), or equal to b.
constexpr bool has_byte_below(std::uint64_t word, unsigned char n)
{
    return ((word - ONES * n) & ~word & HIGHS) != 0;
}

constexpr bool has_byte(std::uint64_t word, unsigned char b)
{
    return has_byte_below(word ^ (ONES * b), 1);
}

// The length of the run of bytes from text that continue a copied run outside braces. Eight
// bytes at a time while none of them can stop it: no byte below 0x0E (the line breaks are
// among those), no '"' and no '{'; then byte by byte.
std::size_t outside_run_length(const unsigned char* text, std::size_t size)
{
    std::size_t n = 0;
    while (size - n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text + n, 8);
        if (has_byte_below(word, 0x0E) || has_byte(word, '"') || has_byte(word, '{'))
            break;
        n += 8;
    }
    while (n < size && byte_classes.continuesRun[text[n]])
        ++n;
    return n;
}

}  // namespace

bool filter_source(const unsigned char* source, std::size_t size, unsigned char* const start,
                   std::size_t& length, Diagnostics& diagnostics, OffsetMap* map)
{
    unsigned char* out = start;
    std::size_t pos = 0;
    bool ok = true;
    bool atLineStart = true;
    bool insideBraces = false;
    while (ok && pos < size) {
        const unsigned char c = source[pos];
        switch (byte_classes.of[c]) {
        case COPIED:
            note_offset(map, static_cast<std::size_t>(out - start), pos);
            *out++ = c;
            ++pos;
            atLineStart = false;
            // Ordinary bytes come in runs; copy the whole run before looking at flags again.
            if (insideBraces) {
                while (pos < size && byte_classes.of[source[pos]] == COPIED)
                    *out++ = source[pos++];
            } else {
                const std::size_t run = outside_run_length(source + pos, size - pos);
                std::memmove(out, source + pos, run);
                out += run;
                pos += run;
            }
            break;
        case LINE_BREAK:
            atLineStart = true;
            ++pos;
            break;
        case SPACE:
            if (!insideBraces) {
                note_offset(map, static_cast<std::size_t>(out - start), pos);
                *out++ = ' ';
            }
            ++pos;
            break;
        case QUOTE: {
            // The title and both quotes go over as they are, whatever bytes the title holds.
            atLineStart = false;
            std::size_t title = 0;
            switch (read_delimited_field(source, size, pos + 1, '"', MAX_TITLE_LENGTH, title)) {
            case FIELD_CLOSED:
                note_offset(map, static_cast<std::size_t>(out - start), pos);
                std::memmove(out, source + pos, title + 2);
                out += title + 2;
                pos += title + 2;
                break;
            case FIELD_NOT_CLOSED:
                print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_TITLE_NOT_CLOSED);
                ok = false;
                break;
            case FIELD_TOO_LONG:
                print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_TITLE_TOO_LONG);
                ok = false;
                break;
            }
            break;
        }
        case SEMICOLON:
            if (atLineStart) {
                // A comment runs to its line feed, which it consumes; the end of the source
                // ends it too. The 80th character after the ';' ends the run.
                std::size_t length = 0;
                switch (
                    read_delimited_field(source, size, pos + 1, '\n', MAX_COMMENT_LENGTH, length)) {
                case FIELD_CLOSED:
                    pos += length + 2;
                    break;
                case FIELD_NOT_CLOSED:
                    pos = size;
                    break;
                case FIELD_TOO_LONG:
                    print_diagnostic(diagnostics, IN_CONVERTED, pos, MSG_COMMENT_TOO_LONG);
                    ok = false;
                    break;
                }
            } else {
                note_offset(map, static_cast<std::size_t>(out - start), pos);
                *out++ = ';';
                ++pos;
            }
            break;
        case OPEN_BRACE:
        case CLOSE_BRACE:
            note_offset(map, static_cast<std::size_t>(out - start), pos);
            *out++ = c;
            ++pos;
            atLineStart = false;
            insideBraces = c == '{';
            break;
        }
    }
    length = static_cast<std::size_t>(out - start);
    return ok;
}

bool filter_source(const unsigned char* source, std::size_t size, FilteredText& filtered,
                   Diagnostics& diagnostics, OffsetMap* map)
{
    filtered.bytes.reset(new unsigned char[size == 0 ? 1 : size]);
    return filter_source(source, size, filtered.bytes.get(), filtered.length, diagnostics, map);
}
