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
// from where the last question stopped, and only when a character cannot be converted.
struct CommentState {
    PrepassWalk walk;
    std::size_t at = 0;
};

bool in_comment(CommentState& state, const unsigned char* source, std::size_t pos)
{
    std::size_t kept = SIZE_MAX;  // no limit: the walk goes up to pos
    state.at = walk_prepass(state.walk, source, pos, state.at, kept);
    return state.walk.scan == WALK_COMMENT;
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

// A run of characters of three bytes from pos (the bulk of Japanese text) that the page holds,
// converted into out from written on; leaves pos after it and returns what is written. Stops
// at anything else, which the caller takes the long way.
std::size_t convert_three_byte_run(const unsigned char* source, std::size_t size, std::size_t& pos,
                                   const CodePage& codePage, unsigned char* out,
                                   std::size_t written)
{
    while (size - pos >= 3) {
        const unsigned lead = source[pos];
        const unsigned second = source[pos + 1];
        const unsigned third = source[pos + 2];
        if ((lead & 0xF0) != 0xE0 || (second & 0xC0) != 0x80 || (third & 0xC0) != 0x80)
            break;
        const std::uint32_t codePoint =
            (lead & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu);
        if (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            break;  // not well formed: the long way says so
        const std::uint16_t bytes = code_page_bytes(codePage, codePoint);
        if (bytes == NO_BYTES)
            break;
        if (bytes < 0x100) {
            out[written++] = static_cast<unsigned char>(bytes);
        } else {
            out[written] = static_cast<unsigned char>(bytes >> 8);
            out[written + 1] = static_cast<unsigned char>(bytes & 0xFF);
            written += 2;
        }
        pos += 3;
    }
    return written;
}

}  // namespace

bool looks_like_utf8(const unsigned char* source, std::size_t size)
{
    if (begins_with_bom(source, size))
        return true;
    bool multiByte = false;
    std::size_t pos = 0;
    while (pos < size) {
        // ASCII eight words at a time, then a word at a time, then byte by byte up to the
        // next byte above 0x7F.
        const unsigned char* at = source + pos;
        const unsigned char* const end = source + size;
        while (end - at >= 64) {
            const std::uint64_t any = load_word(at) | load_word(at + 8) | load_word(at + 16) |
                                      load_word(at + 24) | load_word(at + 32) | load_word(at + 40) |
                                      load_word(at + 48) | load_word(at + 56);
            if ((any & WORD_HIGHS) != 0)
                break;
            at += 64;
        }
        while (end - at >= 8 && (load_word(at) & WORD_HIGHS) == 0)
            at += 8;
        pos = static_cast<std::size_t>(at - source);
        while (pos < size && source[pos] < 0x80)
            ++pos;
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
    // No character takes fewer bytes in UTF-8 than in any of the code pages.
    converted.bytes.reset(new unsigned char[size == 0 ? 1 : size]);
    converted.length = 0;
    unsigned char* const into = converted.bytes.get();
    std::size_t pos = 0;
    if (begins_with_bom(source, size))
        pos = 3;  // the byte-order mark
    std::size_t out = 0;
    CommentState comments;
    comments.at = pos;
    while (pos < size) {
        // ASCII is the same in every code page: copy it in runs, eight bytes at a time while
        // a word holds no other byte.
        if (source[pos] < 0x80) {
            while (size - pos >= 8) {
                const std::uint64_t word = load_word(source + pos);
                if ((word & WORD_HIGHS) != 0)
                    break;
                std::memcpy(into + out, &word, 8);
                pos += 8;
                out += 8;
            }
            while (pos < size && source[pos] < 0x80)
                into[out++] = source[pos++];
            continue;
        }
        out = convert_three_byte_run(source, size, pos, codePage, into, out);
        if (pos == size || source[pos] < 0x80)
            continue;
        std::uint32_t codePoint = 0;
        std::size_t length = decode_character(source + pos, size - pos, codePoint);
        if (length == 0) {
            print_diagnostic(diagnostics, IN_READ, pos, MSG_NOT_UTF8);
            return false;
        }
        // Most characters are in the page: their bytes straight from its table.
        const std::uint16_t inPage = code_page_bytes(codePage, codePoint);
        if (inPage != NO_BYTES) {
            if (inPage < 0x100) {
                into[out++] = static_cast<unsigned char>(inPage);
            } else {
                into[out] = static_cast<unsigned char>(inPage >> 8);
                into[out + 1] = static_cast<unsigned char>(inPage & 0xFF);
                out += 2;
            }
            pos += length;
            continue;
        }
        unsigned char bytes[2];
        std::size_t count = encode_code_page(codePage, codePoint, bytes);
        if (count == 0 && in_comment(comments, source, pos)) {
            bytes[0] = COMMENT_STAND_IN;
            count = 1;
        }
        if (count == 0) {
            char message[80];
            std::snprintf(message, sizeof message, MSG_CANNOT_TYPE,
                          static_cast<unsigned>(codePoint), code_page_number(codePage));
            print_diagnostic(diagnostics, IN_READ, pos, message);
            return false;
        }
        for (std::size_t i = 0; i < count; ++i)
            into[out++] = bytes[i];
        pos += length;
    }
    converted.length = out;
    return true;
}
