// The palmtop's code pages 437, 850 and 932, and UTF-8: one character at a time, both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CodePage;

// The code page named by value: "437", "850" or "932" exactly; nullptr for anything else.
const CodePage* find_code_page(const std::string& value);

int code_page_number(const CodePage& cp);

// True for 932, whose lead bytes start characters of two bytes.
bool has_double_byte_characters(const CodePage& cp);

// The character that text[0..size) begins with: sets codePoint and returns its length in
// bytes, 1 or (in 932) 2. Returns 0 and leaves codePoint alone when there is none there: an
// empty text, a byte with no character, a lead byte at the end or before a byte that makes
// no character with it. Reads at most text[0] and text[1].
std::size_t decode_code_page(const CodePage& cp, const unsigned char* text, std::size_t size,
                             std::uint32_t& codePoint);

// Writes the 1 or 2 bytes of codePoint in the code page to out and returns their count, or
// returns 0 when the page holds no such character. Where several byte pairs of 932 decode to
// one character, this gives the one pair that glibc's iconv gives; a few characters that no
// bytes decode to still have bytes here (U+00A5 is 0x5C in 932, as in iconv).
std::size_t encode_code_page(const CodePage& cp, std::uint32_t codePoint, unsigned char out[2]);

// The well-formed UTF-8 character that text[0..size) begins with: sets codePoint and returns
// its length 1..4. Returns 0 and leaves codePoint alone for anything else: an empty text, a
// stray continuation byte, a sequence cut short by the end or by a byte that does not
// continue it, an overlong form, a surrogate (U+D800..U+DFFF), a value above U+10FFFF.
std::size_t decode_utf8(const unsigned char* text, std::size_t size, std::uint32_t& codePoint);

// Writes the UTF-8 form of codePoint to out and returns its length, 1 to 4; a value that is
// no Unicode scalar value (a surrogate or above U+10FFFF) is written as U+FFFD, the
// replacement character.
constexpr std::size_t UTF8_FORM_LONGEST = 4;
inline std::size_t utf8_form(std::uint32_t codePoint, char out[UTF8_FORM_LONGEST])
{
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// Appends the UTF-8 form of codePoint, as utf8_form writes it.
void append_utf8(std::string& out, std::uint32_t codePoint);
