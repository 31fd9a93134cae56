// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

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
                while (pos < size && byte_classes.continuesRun[source[pos]])
                    *out++ = source[pos++];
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
