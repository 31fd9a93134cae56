// Source pre-pass: the lexical level of macro source text.
#include "prepass.h"

#include "macro_file.h"
#include "messages.h"
#include "print.h"

namespace {

struct Cursor {
    const unsigned char* source;
    std::size_t size;
    std::size_t pos;
};

// Copies a title after its opening quote, the closing quote included, whatever bytes it
// holds. False after a run-ending message.
bool scan_title(Cursor& in, std::string& filtered, std::string& printed)
{
    filtered.push_back('"');
    std::size_t count = 0;
    for (;;) {
        if (in.pos == in.size) {
            print_message(printed, MSG_TITLE_NOT_CLOSED);
            return false;
        }
        unsigned char c = in.source[in.pos++];
        filtered.push_back(static_cast<char>(c));
        if (c == '"')
            return true;
        if (++count == MAX_TITLE_LENGTH + 1) {
            print_message(printed, MSG_TITLE_TOO_LONG);
            return false;
        }
    }
}

// Skips a comment after its ';' up to and including the line feed. The 80th character
// after the ';' ends the run, whatever follows it.
bool scan_comment(Cursor& in, std::string& printed)
{
    std::size_t count = 0;
    for (;;) {
        if (count == MAX_COMMENT_LENGTH + 1) {
            print_message(printed, MSG_COMMENT_TOO_LONG);
            return false;
        }
        if (in.pos == in.size || in.source[in.pos++] == '\n')
            return true;
        ++count;
    }
}

}  // namespace

bool filter_source(const unsigned char* source, std::size_t size, std::string& filtered,
                   std::string& printed)
{
    filtered.reserve(filtered.size() + size);
    Cursor in{source, size, 0};
    bool atLineStart = true;
    bool insideBraces = false;
    while (in.pos < in.size) {
        unsigned char c = in.source[in.pos++];
        switch (c) {
        case 0x00:
        case '\t':
        case '\n':
        case '\r':
            atLineStart = true;
            break;
        case ' ':
            if (!insideBraces)
                filtered.push_back(' ');
            break;
        case '"':
            atLineStart = false;
            if (!scan_title(in, filtered, printed))
                return false;
            break;
        case ';':
            if (atLineStart) {
                if (!scan_comment(in, printed))
                    return false;
            } else {
                filtered.push_back(';');
            }
            break;
        case '{':
            filtered.push_back('{');
            atLineStart = false;
            insideBraces = true;
            break;
        case '}':
            filtered.push_back('}');
            atLineStart = false;
            insideBraces = false;
            break;
        default:
            filtered.push_back(static_cast<char>(c));
            atLineStart = false;
            break;
        }
    }
    return true;
}
