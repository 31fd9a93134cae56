// The source pre-pass as its case table reads: one byte at a time from the start of the
// source, two flags, and a title scan and a comment scan. The fast pre-pass gives the same for
// every source; the reference build runs this one alone.
#include <cstring>

#include "kastrel_messages.h"
#include "macro_file.h"
#include "prepass.h"

namespace {

// Where the filtered text is written; it never overtakes the byte being read, so the source
// may be the output.
struct ReferenceOutput {
    unsigned char* start;
    std::size_t written;
    std::vector<std::size_t>* from;
};

void copy_byte(ReferenceOutput& out, unsigned char c, std::size_t from)
{
    if (out.from != nullptr)
        out.from->push_back(from);
    out.start[out.written++] = c;
}

// A title from its opening quote at pos: the bytes up to the closing quote go over as they
// are, both quotes with them; the 56th byte without the closing quote ends the run, and so
// does the end of the source. Returns false after the message, else leaves pos after the
// closing quote.
bool scan_title(const unsigned char* source, std::size_t size, std::size_t& pos,
                ReferenceOutput& out, Diagnostics& diagnostics)
{
    const std::size_t quote = pos;
    copy_byte(out, source[pos++], quote);
    for (std::size_t count = 0;;) {
        if (pos == size) {
            print_diagnostic(diagnostics, IN_CONVERTED, quote, MSG_TITLE_NOT_CLOSED);
            return false;
        }
        const unsigned char c = source[pos];
        copy_byte(out, c, pos);
        ++pos;
        if (c == '"')
            return true;
        if (++count == MAX_TITLE_LENGTH + 1) {
            print_diagnostic(diagnostics, IN_CONVERTED, quote, MSG_TITLE_TOO_LONG);
            return false;
        }
    }
}

// A comment from its ';' at pos: everything up to its line feed, which it consumes, or the end
// of the source; the 80th character after the ';' ends the run. Nothing is copied.
bool scan_comment(const unsigned char* source, std::size_t size, std::size_t& pos,
                  Diagnostics& diagnostics)
{
    const std::size_t semicolon = pos++;
    for (std::size_t count = 0;; ++count) {
        if (count == MAX_COMMENT_LENGTH + 1) {
            print_diagnostic(diagnostics, IN_CONVERTED, semicolon, MSG_COMMENT_TOO_LONG);
            return false;
        }
        if (pos == size || source[pos++] == '\n')
            return true;
    }
}

}  // namespace

bool filter_source_reference(const unsigned char* source, std::size_t size, unsigned char* start,
                             std::size_t& length, Diagnostics& diagnostics,
                             std::vector<std::size_t>* from)
{
    ReferenceOutput out{start, 0, from};
    bool atLineStart = true;
    bool insideBraces = false;
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos < size) {
        const unsigned char c = source[pos];
        switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':  // dropped
            atLineStart = true;
            ++pos;
            break;
        case ' ':  // copied outside braces only
            if (!insideBraces)
                copy_byte(out, c, pos);
            ++pos;
            break;
        case '"':
            atLineStart = false;
            ok = scan_title(source, size, pos, out, diagnostics);
            break;
        case ';':
            if (atLineStart) {
                ok = scan_comment(source, size, pos, diagnostics);
                break;
            }
            copy_byte(out, c, pos++);
            break;
        default:  // '{' and '}' set and clear insideBraces; every byte here is copied
            if (c == '{')
                insideBraces = true;
            else if (c == '}')
                insideBraces = false;
            atLineStart = false;
            copy_byte(out, c, pos++);
            break;
        }
    }
    length = out.written;
    return ok;
}
