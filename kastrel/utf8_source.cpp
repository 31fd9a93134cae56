// UTF-8 source text to bytes of a code page.
#include "utf8_source.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "code_page.h"
#include "code_page_layout.h"
#include "kastrel_messages.h"
#include "prepass_walk.h"
#include "word_scan.h"

namespace {

bool begins_with_bom(const unsigned char* source, std::size_t size)
{
    return size >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF;
}

// Whether a byte of the source stands in a comment: the pre-pass walked on the UTF-8 source,
// whose line breaks, quotes, spaces, braces and ';' are those of the converted text, while any
// other byte clears the line start as the bytes it converts to would. Walked forward only,
// from where the last question stopped, and only when a character cannot be converted. A
// comment runs to its line feed: once the walk is in one, every byte before that line feed
// (before end) is known to stand in it, and since those bytes leave the walk as it is, the
// walk goes on from the line feed.
struct CommentState {
    PrepassWalk walk;
    std::size_t at = 0;
    std::size_t end = 0;
};

bool in_comment(CommentState& state, const unsigned char* source, std::size_t size, std::size_t pos)
{
    if (pos < state.end)
        return true;
    std::size_t kept = SIZE_MAX;  // no limit: the walk goes up to pos
    state.at = walk_prepass(state.walk, source, pos, state.at, kept);
    if (state.walk.scan != WALK_COMMENT)
        return false;
    const void* const lineFeed = std::memchr(source + pos, '\n', size - pos);
    state.end =
        lineFeed == nullptr
            ? size
            : static_cast<std::size_t>(static_cast<const unsigned char*>(lineFeed) - source);
    state.at = state.end;
    return true;
}

// Stands in a comment for a character that the code page does not have: one byte, one
// character toward the comment's limit.
constexpr unsigned char COMMENT_STAND_IN = '?';

// The character that text[0..size) begins with, as decode_utf8 gives it: the forms of two and
// three bytes, which text in these code pages is made of, decoded here, every other by
// decode_utf8.
inline std::size_t decode_character(const unsigned char* text, std::size_t size,
                                    std::uint32_t& codePoint)
{
    const unsigned lead = text[0];
    if (lead >= 0xE0 && lead <= 0xEF && size >= 3 && (text[1] & 0xC0) == 0x80 &&
        (text[2] & 0xC0) == 0x80) {
        const std::uint32_t value =
            (lead & 0x0Fu) << 12 | (text[1] & 0x3Fu) << 6 | (text[2] & 0x3Fu);
        if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) {
            codePoint = value;
            return 3;
        }
    } else if (lead >= 0xC2 && lead <= 0xDF && size >= 2 && (text[1] & 0xC0) == 0x80) {
        codePoint = (lead & 0x1Fu) << 6 | (text[1] & 0x3Fu);
        return 2;
    }
    return decode_utf8(text, size, codePoint);
}

// Where the 64 characters that the last byte of a UTF-8 form of two or three bytes chooses
// among stand in a page's encodeBytes, for each value of the form's bytes before it: by the
// low five bits of the lead byte of a form of two, by the low four bits of the lead byte and
// the low six of the second byte of a form of three. An overlong form, or a surrogate, has
// block 0, which holds no character. Made from the page's encodeBlock.
struct Utf8Rows {
    std::uint32_t ofTwo[32];
    std::uint32_t ofThree[16 * 64];
};

void find_utf8_rows(const CodePage& codePage, Utf8Rows& rows)
{
    // A form of two bytes holds the code point's top five bits of eleven, one of three its
    // top ten of sixteen: the block is the code point's high byte, the row a quarter of it.
    for (std::uint32_t top = 0; top < 32; ++top)
        rows.ofTwo[top] = top < 2 ? 0 : codePage.encodeBlock[top >> 2] * 256u + (top & 3) * 64u;
    for (std::uint32_t top = 0; top < 16 * 64; ++top) {
        const std::uint32_t first = top << 6;  // the first code point of the row
        const bool none = first < 0x800 || (first >= 0xD800 && first <= 0xDFFF);
        rows.ofThree[top] = none ? 0 : codePage.encodeBlock[first >> 8] * 256u + (top & 3) * 64u;
    }
}

// One character at pos that the rows of the conversion do not give, the long way: its bytes in
// the page written at out and counted in written, the stand-in in a comment for one the page
// lacks. Gives the bytes of the source it took, or 0 after printing why the source cannot be
// converted.
[[gnu::noinline]] std::size_t convert_the_long_way(const unsigned char* source, std::size_t size,
                                                   std::size_t pos, const CodePage& codePage,
                                                   CommentState& comments, unsigned char* out,
                                                   std::size_t& written, Diagnostics& diagnostics)
{
    std::uint32_t codePoint = 0;
    const std::size_t length = decode_character(source + pos, size - pos, codePoint);
    if (length == 0) {
        print_diagnostic(diagnostics, IN_READ, pos, MSG_NOT_UTF8);
        return 0;
    }
    unsigned char bytes[2];
    std::size_t count = encode_code_page(codePage, codePoint, bytes);
    if (count == 0 && in_comment(comments, source, size, pos)) {
        bytes[0] = COMMENT_STAND_IN;
        count = 1;
    }
    if (count == 0) {
        char message[80];
        std::snprintf(message, sizeof message, MSG_CANNOT_TYPE, static_cast<unsigned>(codePoint),
                      code_page_number(codePage));
        print_diagnostic(diagnostics, IN_READ, pos, message);
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = bytes[i];
    written = count;
    return length;
}

// The length of the well-formed character that text[0..size) begins with, which stands in a
// comment as one byte when the page lacks it; 0 when there is none there. Kept out of the loop.
[[gnu::noinline]] std::size_t stand_in_length(const unsigned char* text, std::size_t size)
{
    std::uint32_t codePoint = 0;
    return decode_character(text, size, codePoint);
}

// The source from start on converted into into, its length in length; kept out of line, so
// that the loop keeps what it works with in registers.
[[gnu::noinline]] bool convert_text(const unsigned char* source, std::size_t size,
                                    std::size_t start, const CodePage& codePage,
                                    unsigned char* const into, std::size_t& length,
                                    Diagnostics& diagnostics)
{
    // All in locals: the bytes written could otherwise be any of them.
    const unsigned char* s = source + start;
    const unsigned char* const end = source + size;
    unsigned char* o = into;
    const std::uint16_t* const entries = codePage.encodeBytes;
    Utf8Rows rows;
    find_utf8_rows(codePage, rows);
    const bool words = least_significant_first();
    CommentState comments;
    comments.at = static_cast<std::size_t>(s - source);
    std::size_t commentEnd = comments.end;
    while (s != end) {
        // ASCII is the same in every code page: it goes over a word at a time, each word
        // written before it is looked at; what follows its first byte above 0x7F is written
        // over by the characters that come there.
        static_assert(KEPT_BELOW == 0x80, "a byte is kept as it is when its high bit is clear");
        while (words && end - s >= 8) {
            const std::uint64_t word = load_word(s);
            std::memcpy(o, &word, 8);
            const std::uint64_t highs = word & WORD_HIGHS;
            if (highs != 0) {
                const std::size_t ascii = first_marked(highs);
                s += ascii;
                o += ascii;
                break;
            }
            s += 8;
            o += 8;
        }
        while (s != end && *s < 0x80)
            *o++ = *s++;
        // Most characters are in the page: their bytes straight from its table, one byte or
        // a lead byte and a trail byte, for the forms of two and three bytes that text in
        // these code pages is made of. Four bytes are read as one value, the first lowest,
        // and each form is told by a mask of it; two bytes are written either way (within
        // what the character took), the second written over later when only one is kept.
        while (end - s >= 4) {
            const std::uint32_t four = s[0] | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]) << 16 |
                                       std::uint32_t(s[3]) << 24;
            if ((four & 0x80) == 0)
                break;  // ASCII
            std::uint16_t bytes;
            std::size_t taken;
            if ((four & 0xC0C0F0u) == 0x8080E0u) {
                const std::uint32_t top = (four & 0x0Fu) << 6 | (four >> 8 & 0x3Fu);
                bytes = entries[rows.ofThree[top] + (four >> 16 & 0x3Fu)];
                taken = 3;
            } else if ((four & 0xC0E0u) == 0x80C0u) {
                bytes = entries[rows.ofTwo[four & 0x1Fu] + (four >> 8 & 0x3Fu)];
                taken = 2;
            } else {
                break;  // for the long way
            }
            if (bytes == NO_BYTES)
                break;
            const bool pair = bytes > 0xFF;
            o[0] = static_cast<unsigned char>(pair ? bytes >> 8 : bytes);
            o[1] = static_cast<unsigned char>(bytes & 0xFF);
            o += pair ? 2 : 1;
            s += taken;
        }
        if (s == end || *s < 0x80)
            continue;
        // In a comment that the long way has found, a well-formed character that the page
        // lacks (of any length) stands in as one byte.
        if (static_cast<std::size_t>(s - source) < commentEnd) {
            const std::size_t taken = stand_in_length(s, static_cast<std::size_t>(end - s));
            if (taken != 0) {
                *o++ = COMMENT_STAND_IN;
                s += taken;
                continue;
            }
        }
        std::size_t written = 0;
        const std::size_t taken =
            convert_the_long_way(source, size, static_cast<std::size_t>(s - source), codePage,
                                 comments, o, written, diagnostics);
        if (taken == 0)
            return false;
        s += taken;
        o += written;
        commentEnd = comments.end;
    }
    length = static_cast<std::size_t>(o - into);
    return true;
}

}  // namespace

bool looks_like_utf8(const unsigned char* source, std::size_t size)
{
    if (begins_with_bom(source, size))
        return true;
    bool multiByte = false;
    std::size_t pos = 0;
    while (pos < size) {
        pos += ascii_run(source + pos, size - pos);
        if (pos == size)
            break;
        std::uint32_t codePoint = 0;
        const std::size_t length = decode_character(source + pos, size - pos, codePoint);
        if (length == 0)
            return false;
        multiByte = true;
        pos += length;
    }
    return multiByte;
}

bool convert_source(const unsigned char* source, std::size_t size, const CodePage& codePage,
                    ConvertedText& converted, Diagnostics& diagnostics)
{
    // No character takes fewer bytes in UTF-8 than in any of the code pages, so the text
    // written never runs ahead of the source read, and a word written where the text stands
    // stays within the buffer while a word can be read from the source.
    converted.bytes.reset(new unsigned char[CONVERTED_AT + size]);
    converted.length = 0;
    unsigned char* const into = converted.bytes.get() + CONVERTED_AT;
    const std::size_t start = begins_with_bom(source, size) ? 3 : 0;  // after a byte-order mark
    return convert_text(source, size, start, codePage, into, converted.length, diagnostics);
}
