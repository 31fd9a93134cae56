// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

#include <cstdint>
#include <cstring>

#include "delimited_field.h"
#include "kastrel_messages.h"
#include "macro_file.h"
#include "word_scan.h"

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
    // Once atLineStart is clear, runs of bytes are copied as they are: outside braces every byte
    // but a line break, a quote and a '{'; inside braces every byte but a line break, a quote, a
    // space and a '}'. A ';' is then copied like a letter, and so is a '}' outside braces and a
    // '{' inside them (braces do not nest).
    bool outside[256];
    bool inside[256];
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
        classes.outside[c] = k != LINE_BREAK && k != QUOTE && k != OPEN_BRACE;
        classes.inside[c] = k != LINE_BREAK && k != QUOTE && k != SPACE && k != CLOSE_BRACE;
    }
    return classes;
}

constexpr ByteClasses byte_classes = build_byte_classes();

// The quick tests of the runs mark every byte that may stop them: outside braces every byte
// below 0x0E (the line breaks among them), '"' and '{'; inside braces every byte below 0x23
// (the space, the quote and the line breaks among them) and '}'. A marked byte that does not
// stop the run is copied, and the scan goes on after it.
std::uint64_t outside_marks(std::uint64_t w)
{
    return bytes_below(w, 0x0E) | bytes_equal(w, '"') | bytes_equal(w, '{');
}

std::uint64_t inside_marks(std::uint64_t w)
{
    return bytes_below(w, 0x23) | bytes_equal(w, '}');
}

// Where the filtered text is written, and whether it is a buffer of its own with FILTER_SLACK
// bytes of room past the source's length, which may take whole words.
struct Output {
    unsigned char* start;
    unsigned char* at;
    bool ownBuffer;
};

// Copies the run of bytes from pos that the set lets through, and gives back where it
// stopped. Into a buffer of its own eight bytes at a time: each word is read before its place
// is written, and what is written past the run is written over later or lies in the room.
template <class Marks>
std::size_t copy_run(Output& out, const unsigned char* source, std::size_t size, std::size_t pos,
                     Marks marks, const bool* set)
{
    const std::size_t from = pos;
    if (out.ownBuffer && least_significant_first()) {
        while (size - pos >= 8) {
            const std::uint64_t word = load_word(source + pos);
            std::memcpy(out.at + (pos - from), &word, 8);
            if (marks(word) == 0) {
                pos += 8;
                continue;
            }
            // A word with a byte that may stop the run: its bytes one by one.
            const std::size_t wordEnd = pos + 8;
            while (pos < wordEnd && set[source[pos]])
                ++pos;
            if (pos < wordEnd) {
                out.at += pos - from;
                return pos;
            }
        }
    }
    while (pos < size && set[source[pos]]) {
        out.at[pos - from] = source[pos];
        ++pos;
    }
    out.at += pos - from;
    return pos;
}

// A key token written as most are, a '{', a name that a run inside braces copies, and a '}',
// all in its first 16 bytes: copied in two words. Returns its length, or 0 when the token is
// anything else, or too near the end of the source.
std::size_t copy_plain_token(Output& out, const unsigned char* source, std::size_t size,
                             std::size_t pos)
{
    if (!out.ownBuffer || !least_significant_first() || size - pos < 16)
        return 0;
    const std::uint64_t first = load_word(source + pos);
    const std::uint64_t second = load_word(source + pos + 8);
    std::uint64_t found = inside_marks(first);  // the '{' itself is never marked
    std::size_t stop = found != 0 ? first_marked(found) : 0;
    if (found == 0) {
        found = inside_marks(second);
        if (found == 0)
            return 0;
        stop = 8 + first_marked(found);
    }
    if (source[pos + stop] != '}')
        return 0;
    std::memcpy(out.at, &first, 8);
    std::memcpy(out.at + 8, &second, 8);
    out.at += stop + 1;
    return stop + 1;
}

}  // namespace

bool filter_source(const unsigned char* source, std::size_t size, unsigned char* const start,
                   std::size_t& length, Diagnostics& diagnostics, OffsetMap* map)
{
    Output out{start, start, start != source};
    std::size_t pos = 0;
    bool ok = true;
    bool atLineStart = true;
    bool insideBraces = false;
    while (ok && pos < size) {
        const unsigned char c = source[pos];
        switch (byte_classes.of[c]) {
        case COPIED:
            // Ordinary bytes come in runs; copy the whole run before looking at flags again.
            note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
            *out.at++ = c;
            atLineStart = false;
            if (pos + 1 < size && source[pos + 1] == '{') {  // a letter between key tokens
                ++pos;
                break;
            }
            pos = insideBraces
                      ? copy_run(out, source, size, pos + 1, inside_marks, byte_classes.inside)
                      : copy_run(out, source, size, pos + 1, outside_marks, byte_classes.outside);
            break;
        case LINE_BREAK:
            atLineStart = true;
            ++pos;
            break;
        case SPACE:
            if (!insideBraces) {
                note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
                *out.at++ = ' ';
            }
            ++pos;
            break;
        case QUOTE: {
            // The title and both quotes go over as they are, whatever bytes the title holds.
            atLineStart = false;
            std::size_t title = 0;
            switch (read_delimited_field(source, size, pos + 1, '"', MAX_TITLE_LENGTH, title)) {
            case FIELD_CLOSED:
                note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
                std::memmove(out.at, source + pos, title + 2);
                out.at += title + 2;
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
                std::size_t comment = 0;
                switch (read_delimited_field(source, size, pos + 1, '\n', MAX_COMMENT_LENGTH,
                                             comment)) {
                case FIELD_CLOSED:
                    pos += comment + 2;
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
                note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
                *out.at++ = ';';
                ++pos;
            }
            break;
        case OPEN_BRACE: {
            note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
            atLineStart = false;
            const std::size_t token = copy_plain_token(out, source, size, pos);
            if (token != 0) {  // the braces open and close again
                pos += token;
                insideBraces = false;
                break;
            }
            *out.at++ = '{';
            ++pos;
            insideBraces = true;
            if (map == nullptr) {
                // Without places to note, the name and the spaces in it are taken here.
                while (pos < size) {
                    const unsigned char b = source[pos];
                    if (byte_classes.inside[b])
                        *out.at++ = b;
                    else if (b != ' ')
                        break;
                    ++pos;
                }
                if (pos < size && source[pos] == '}') {
                    *out.at++ = '}';
                    ++pos;
                    insideBraces = false;
                }
            }
            break;
        }
        case CLOSE_BRACE:
            note_offset(map, static_cast<std::size_t>(out.at - out.start), pos);
            *out.at++ = '}';
            ++pos;
            atLineStart = false;
            insideBraces = false;
            break;
        }
    }
    length = static_cast<std::size_t>(out.at - out.start);
    return ok;
}

bool filter_source(const unsigned char* source, std::size_t size, FilteredText& filtered,
                   Diagnostics& diagnostics, OffsetMap* map)
{
    filtered.bytes.reset(new unsigned char[size + FILTER_SLACK]);
    return filter_source(source, size, filtered.bytes.get(), filtered.length, diagnostics, map);
}
