// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

#include "kastrel_messages.h"
#include "macro_file.h"
#include "print.h"

namespace {

// Where a scan stands: the next source byte to read and the next filtered byte to write.
struct Cursor {
    std::size_t pos;
    char* out;  // the filtered text never outgrows the source
    bool ok;
};

// Copies a title after its opening quote, the closing quote included, whatever bytes it
// holds. ok is false after a run-ending message.
Cursor scan_title(const unsigned char* source, std::size_t size, Cursor in, std::string& printed)
{
    *in.out++ = '"';
    std::size_t count = 0;
    for (;;) {
        if (in.pos == size) {
            print_message(printed, MSG_TITLE_NOT_CLOSED);
            in.ok = false;
            return in;
        }
        unsigned char c = source[in.pos++];
        *in.out++ = static_cast<char>(c);
        if (c == '"')
            return in;
        if (++count == MAX_TITLE_LENGTH + 1) {
            print_message(printed, MSG_TITLE_TOO_LONG);
            in.ok = false;
            return in;
        }
    }
}

// Skips a comment after its ';' up to and including the line feed. The 80th character
// after the ';' ends the run, whatever follows it.
Cursor scan_comment(const unsigned char* source, std::size_t size, Cursor in, std::string& printed)
{
    std::size_t count = 0;
    for (;;) {
        if (count == MAX_COMMENT_LENGTH + 1) {
            print_message(printed, MSG_COMMENT_TOO_LONG);
            in.ok = false;
            return in;
        }
        if (in.pos == size || source[in.pos++] == '\n')
            return in;
        ++count;
    }
}

// What the main loop does with each byte value.
enum ByteClass : unsigned char {
    COPIED,      // copied; clears atLineStart
    LINE_BREAK,  // NUL, tab, line feed, carriage return: dropped; sets atLineStart
    SPACE,
    QUOTE,
    SEMICOLON,
    OPEN_BRACE,
    CLOSE_BRACE,
};

struct ByteClasses {
    ByteClass of[256];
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
    return classes;
}

constexpr ByteClasses byte_classes = build_byte_classes();

}  // namespace

bool filter_source(const unsigned char* source, std::size_t size, FilteredText& filtered,
                   std::string& printed)
{
    // Every byte copied comes from one source byte, so the source size is enough room.
    filtered.bytes.reset(new char[size]);
    char* const start = filtered.bytes.get();
    std::size_t pos = 0;
    char* out = start;
    bool ok = true;
    bool atLineStart = true;
    bool insideBraces = false;
    while (pos < size) {
        unsigned char c = source[pos++];
        ByteClass kind = byte_classes.of[c];
        if (kind == COPIED) {
            // Ordinary bytes come in runs; copy the whole run before looking at flags again.
            *out++ = static_cast<char>(c);
            while (pos < size && byte_classes.of[source[pos]] == COPIED)
                *out++ = static_cast<char>(source[pos++]);
            atLineStart = false;
            continue;
        }
        Cursor scan{pos, out, true};
        switch (kind) {
        case LINE_BREAK:
            atLineStart = true;
            break;
        case SPACE:
            if (!insideBraces)
                *out++ = ' ';
            break;
        case QUOTE:
            atLineStart = false;
            scan = scan_title(source, size, scan, printed);
            pos = scan.pos;
            out = scan.out;
            break;
        case SEMICOLON:
            if (atLineStart) {
                scan = scan_comment(source, size, scan, printed);
                pos = scan.pos;
            } else {
                *out++ = ';';
            }
            break;
        case OPEN_BRACE:
            *out++ = '{';
            atLineStart = false;
            insideBraces = true;
            break;
        case CLOSE_BRACE:
            *out++ = '}';
            atLineStart = false;
            insideBraces = false;
            break;
        case COPIED:
            break;
        }
        if (!scan.ok) {
            ok = false;
            break;
        }
    }
    filtered.length = static_cast<std::size_t>(out - start);
    return ok;
}
