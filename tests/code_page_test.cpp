// Code pages 437, 850 and 932 against glibc's iconv, hand-checked rows, and UTF-8 both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "code_page_layout.h"
#include "iconv_text.h"

namespace {

// Each name serves twice: as it stands for find_code_page, and with "CP" in front for iconv_open.
const char* const PAGE_NAMES[] = {"437", "850", "932"};
// The value lies above 0x10FFFF, the last code point, so no correct decode can produce it. Finding
// it unchanged after a call shows that the decoder left its output alone.
constexpr std::uint32_t UNTOUCHED = 0xDEADBEEF;  // codePoint before a call that must not set it

// Throws on an unknown name instead of handing back a null pointer, so callers can use the result
// inside an expression; GoogleTest reports the exception as a failure of the running test.
const CodePage& page(const char* name)
{
    const CodePage* cp = find_code_page(name);
    if (cp == nullptr)
        throw std::runtime_error(std::string("no code page ") + name);
    return *cp;
}

// What encode_code_page writes, as a string: empty when the page cannot hold the character.
std::string encoded(const CodePage& cp, std::uint32_t codePoint)
{
    // Two bytes are enough, since the longest character in these pages is a double-byte pair. The
    // returned count decides how much is kept: U+0000 gives a string of one NUL byte, which stays
    // distinct from the empty string of a refused character.
    unsigned char out[2] = {0, 0};
    std::size_t n = encode_code_page(cp, codePoint, out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

// The lookup takes the whole string and nothing near it: a zero in front, a space, a prefix or a
// further digit each makes it fail.
TEST(FindCodePage, TakesExactlyTheThreeNumbers)
{
    struct Case {
        const char* label;
        // A std::string rather than a char pointer, because the last case holds a NUL. Its four
        // bytes are "850" and a NUL, which a comparison as C strings would take for 850.
        std::string value;
        int number;  // 0: no code page
    };
    const Case cases[] = {
        {"437", "437", 437},
        {"850", "850", 850},
        {"932", "932", 932},
        {"empty", "", 0},
        {"leading zero", "0437", 0},
        {"trailing space", "437 ", 0},
        {"leading space", " 850", 0},
        {"with a prefix", "cp437", 0},
        {"upper-case prefix", "CP932", 0},
        {"another page", "936", 0},
        {"too short", "43", 0},
        {"too long", "4370", 0},
        {"embedded NUL", std::string("850\0", 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CodePage* cp = find_code_page(c.value);
        if (c.number == 0) {
            EXPECT_EQ(cp, nullptr);
        } else {
            // ASSERT and not EXPECT, because the next line dereferences the pointer. A failure
            // here leaves the whole test, so the cases after it do not run.
            ASSERT_NE(cp, nullptr);
            EXPECT_EQ(code_page_number(*cp), c.number);
        }
    }
}

TEST(FindCodePage, OnlyPage932HasDoubleByteCharacters)
{
    EXPECT_FALSE(has_double_byte_characters(page("437")));
    EXPECT_FALSE(has_double_byte_characters(page("850")));
    EXPECT_TRUE(has_double_byte_characters(page("932")));
}

// The conversions pass the bytes below KEPT_BELOW through as they are: every page must hold
// them as the characters of the same numbers, both ways.
TEST(CodePageTables, EveryPageKeepsAscii)
{
    for (const char* name : PAGE_NAMES) {
        const CodePage& cp = page(name);
        for (unsigned value = 0; value < KEPT_BELOW; ++value) {
            SCOPED_TRACE(std::string(name) + ": " + std::to_string(value));
            const unsigned char byte = static_cast<unsigned char>(value);
            std::uint32_t codePoint = UNTOUCHED;
            EXPECT_EQ(decode_code_page(cp, &byte, 1, codePoint), 1u);
            EXPECT_EQ(codePoint, value);
            unsigned char out[2] = {};
            EXPECT_EQ(encode_code_page(cp, value, out), 1u);
            EXPECT_EQ(out[0], byte);
        }
    }
}

// Covers the ends of the ranges as well as ordinary characters. A result has two parts, the number
// of bytes taken and the code point; length 0 means that no character starts at the first byte,
// whether the text is empty, the byte is unassigned or its pair is incomplete.
TEST(DecodeCodePage, HandCheckedBytes)
{
    struct Case {
        const char* label;
        const char* page;
        std::string bytes;
        std::size_t length;  // 0: no character
        std::uint32_t codePoint;
    };
    // Two runs in 932 can be checked by arithmetic. Half-width katakana are the byte plus 0xFEC0:
    // 0xA1 gives U+FF61 and 0xDF gives U+FF9F. User-defined pairs have 188 trail bytes a lead
    // (0x40 to 0xFC without 0x7F), so leads F0 to F9 make 1880 characters, from U+E000 to U+E757.
    // The not sign has three pairs that decode to one character; the encoding table further down
    // expects the first of them back.
    const Case cases[] = {
        {"437 e acute", "437", "\x82", 1, 0x00E9},
        {"850 e acute", "850", "\x82", 1, 0x00E9},
        {"437 box drawing horizontal", "437", "\xC4", 1, 0x2500},
        {"850 box drawing horizontal", "850", "\xC4", 1, 0x2500},
        {"437 0x9B is the cent sign", "437", "\x9B", 1, 0x00A2},
        {"850 0x9B is o with stroke", "850", "\x9B", 1, 0x00F8},
        {"437 NUL is a character", "437", std::string("\0", 1), 1, 0x0000},
        {"437 control byte 0x1A", "437", "\x1A", 1, 0x001A},
        {"437 0x7F", "437", "\x7F", 1, 0x007F},
        {"850 0xFF no-break space", "850", "\xFF", 1, 0x00A0},
        {"437 takes one byte of two", "437", "\x93\xFA", 1, 0x00F4},
        {"empty text", "437", "", 0, 0},
        {"932 nichi", "932", "\x93\xFA", 2, 0x65E5},
        {"932 ideographic space", "932", "\x81\x40", 2, 0x3000},
        {"932 half-width katakana A", "932", "\xB1", 1, 0xFF71},
        {"932 first half-width katakana", "932", "\xA1", 1, 0xFF61},
        {"932 last half-width katakana", "932", "\xDF", 1, 0xFF9F},
        {"932 0x5C is backslash", "932", "\x5C", 1, 0x005C},
        {"932 0x7E is tilde", "932", "\x7E", 1, 0x007E},
        {"932 full-width yen", "932", "\x81\x8F", 2, 0xFFE5},
        {"932 81 60 full-width tilde", "932", "\x81\x60", 2, 0xFF5E},
        {"932 81 5C horizontal bar", "932", "\x81\x5C", 2, 0x2015},
        {"932 not sign at 81 CA", "932", "\x81\xCA", 2, 0xFFE2},
        {"932 not sign at EE F9", "932", "\xEE\xF9", 2, 0xFFE2},
        {"932 not sign at FA 54", "932", "\xFA\x54", 2, 0xFFE2},
        {"932 first user-defined pair", "932", "\xF0\x40", 2, 0xE000},
        {"932 last user-defined pair", "932", "\xF9\xFC", 2, 0xE757},
        {"932 last pair of lead FC", "932", "\xFC\x4B", 2, 0x9ED1},
        {"932 ASCII before a pair", "932", "A\x93\xFA", 1, 0x0041},
        {"932 0x80 is none", "932", "\x80", 0, 0},
        {"932 0xA0 is none", "932", "\xA0", 0, 0},
        {"932 0xFD is none", "932", "\xFD", 0, 0},
        {"932 0xFF is none", "932", "\xFF", 0, 0},
        {"932 lead byte at the end", "932", "\x93", 0, 0},
        {"932 lead byte before a line feed", "932", "\x81\x0A", 0, 0},
        {"932 lead byte before 0x7F", "932", "\x81\x7F", 0, 0},
        {"932 lead byte before 0xFD", "932", "\x81\xFD", 0, 0},
        {"932 gap in row 81", "932", "\x81\xAD", 0, 0},
        {"932 past the end of row FC", "932", "\xFC\x4C", 0, 0},
        {"932 lead 85 has no pairs", "932", "\x85\x40", 0, 0},
        {"932 lead EF has no pairs", "932", "\xEF\x9F", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The vector holds exactly the bytes of the case, without the NUL that follows a
        // std::string's text. A decoder that looks for a trail byte after a lone 0x93 then reads
        // outside the buffer, where an address sanitizer can see it.
        std::vector<unsigned char> text(c.bytes.begin(), c.bytes.end());
        std::uint32_t codePoint = UNTOUCHED;
        EXPECT_EQ(decode_code_page(page(c.page), text.data(), text.size(), codePoint), c.length);
        // For a refused text the code point must still be the marker, so the decoder may not write
        // a partial or default value before it returns 0.
        EXPECT_EQ(codePoint, c.length == 0 ? UNTOUCHED : c.codePoint);
    }
}

TEST(EncodeCodePage, HandCheckedCharacters)
{
    struct Case {
        const char* label;
        const char* page;
        std::uint32_t codePoint;
        std::string bytes;  // empty: the page cannot hold it
    };
    const Case cases[] = {
        {"437 e acute", "437", 0x00E9, "\x82"},
        {"850 e acute", "850", 0x00E9, "\x82"},
        {"437 box drawing horizontal", "437", 0x2500, "\xC4"},
        {"437 NUL", "437", 0x0000, std::string("\0", 1)},
        {"437 has no euro sign", "437", 0x20AC, ""},
        {"850 has no euro sign", "850", 0x20AC, ""},
        {"850 has no box corner 2556", "850", 0x2556, ""},
        {"437 no surrogate", "437", 0xD800, ""},
        {"932 nichi", "932", 0x65E5, "\x93\xFA"},
        {"932 half-width katakana A", "932", 0xFF71, "\xB1"},
        {"932 backslash", "932", 0x005C, "\x5C"},
        {"932 yen sign as 0x5C", "932", 0x00A5, "\x5C"},
        {"932 tilde", "932", 0x007E, "\x7E"},
        {"932 overline as 0x7E", "932", 0x203E, "\x7E"},
        {"932 full-width yen", "932", 0xFFE5, "\x81\x8F"},
        {"932 not sign of three pairs", "932", 0xFFE2, "\x81\xCA"},
        {"932 because of three pairs", "932", 0x2235, "\x81\xE6"},
        {"932 roman numeral one, 87 54 over FA 4A", "932", 0x2160, "\x87\x54"},
        {"932 small roman numeral one, FA 40 over EE EF", "932", 0x2170, "\xFA\x40"},
        {"932 wave dash as 81 60", "932", 0x301C, "\x81\x60"},
        {"932 full-width tilde as 81 60", "932", 0xFF5E, "\x81\x60"},
        {"932 em dash as 81 5C", "932", 0x2014, "\x81\x5C"},
        {"932 first user-defined character", "932", 0xE000, "\xF0\x40"},
        {"932 has no e acute", "932", 0x00E9, ""},
        {"932 nothing above the BMP", "932", 0x20000, ""},
        {"932 not a code point", "932", 0x110000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(hex_text(encoded(page(c.page), c.codePoint)), hex_text(c.bytes));
    }
}

#ifdef TEST_HAS_ICONV

// Compares decode_code_page with iconv on bytes[0..size); reports the first few differences.
void expect_decode_as_iconv(const CodePage& cp, const Iconv& from, const unsigned char* bytes,
                            std::size_t size, int& differences)
{
    Decoded expected = iconv_decode(from, bytes, size);
    std::uint32_t codePoint = UNTOUCHED;
    std::size_t length = decode_code_page(cp, bytes, size, codePoint);
    std::uint32_t wanted = expected.length == 0 ? UNTOUCHED : expected.codePoint;
    if (length == expected.length && codePoint == wanted)
        return;
    if (++differences <= 10)
        ADD_FAILURE() << code_page_number(cp) << " " << hex_text(bytes, size) << ": length "
                      << length << " code point " << std::hex << codePoint << ", iconv: length "
                      << expected.length << " code point " << wanted;
}

TEST(CodePageIconv, EverySingleByteDecodesAsIconvDecodesIt)
{
    for (const char* name : PAGE_NAMES) {
        SCOPED_TRACE(name);
        // UTF-32LE rather than plain UTF-32, for which glibc writes a byte order mark first; the
        // mark would use up the four bytes of output meant for the character.
        Iconv from("UTF-32LE", (std::string("CP") + name).c_str());
        ASSERT_NE(from.cd, ICONV_FAILED) << "glibc's CP" << name << " missing";
        int differences = 0;
        for (unsigned value = 0; value < 256; ++value) {
            const unsigned char byte = static_cast<unsigned char>(value);  // alone: no byte after
            expect_decode_as_iconv(page(name), from, &byte, 1, differences);
        }
        EXPECT_EQ(differences, 0);
    }
}

// All 65536 pairs, whether or not the first byte is a lead byte. In 437 and 850 this checks that
// the second byte is left alone and the length stays 1; in 932 it also covers lead bytes followed
// by something that is no trail byte.
TEST(CodePageIconv, EveryBytePairDecodesAsIconvDecodesIt)
{
    for (const char* name : PAGE_NAMES) {
        SCOPED_TRACE(name);
        Iconv from("UTF-32LE", (std::string("CP") + name).c_str());
        ASSERT_NE(from.cd, ICONV_FAILED) << "glibc's CP" << name << " missing";
        int differences = 0;
        for (unsigned value = 0; value < 0x10000; ++value) {
            const unsigned char pair[2] = {static_cast<unsigned char>(value >> 8),
                                           static_cast<unsigned char>(value & 0xFF)};
            expect_decode_as_iconv(page(name), from, pair, 2, differences);
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST(CodePageIconv, EveryCodePointEncodesAsIconvEncodesIt)
{
    std::vector<std::uint32_t> beyond = {0x110000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (const char* name : PAGE_NAMES) {
        SCOPED_TRACE(name);
        Iconv to((std::string("CP") + name).c_str(), "UTF-32LE");
        ASSERT_NE(to.cd, ICONV_FAILED) << "glibc's CP" << name << " missing";
        int differences = 0;
        std::vector<std::uint32_t> codePoints;
        for (std::uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint)
            codePoints.push_back(codePoint);
        codePoints.insert(codePoints.end(), beyond.begin(), beyond.end());
        for (std::uint32_t codePoint : codePoints) {
            std::string expected = iconv_encode(to, codePoint);
            std::string bytes = encoded(page(name), codePoint);
            if (bytes != expected && ++differences <= 10)
                ADD_FAILURE() << name << " U+" << std::hex << codePoint << ": " << hex_text(bytes)
                              << ", iconv: " << hex_text(expected);
        }
        EXPECT_EQ(differences, 0);
    }
}

#endif  // TEST_HAS_ICONV

TEST(DecodeUtf8, TableOfCases)
{
    struct Case {
        const char* label;
        std::string bytes;
        std::size_t length;  // 0: not UTF-8
        std::uint32_t codePoint;
    };
    // The cases sit on both sides of each limit. E6 97 A5 gives 6 << 12 | 0x17 << 6 | 0x25 =
    // 0x65E5. E0 9F BF would give 0x7FF, which already has the two-byte form DF BF, so it is
    // overlong and refused; F4 90 80 80 would give 0x110000, one past the last code point.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"ASCII letter", "A", 1, 0x41},
        {"NUL", std::string("\0", 1), 1, 0x00},
        {"U+007F", "\x7F", 1, 0x7F},
        {"ASCII then more", "Ab", 1, 0x41},
        {"U+0080", "\xC2\x80", 2, 0x80},
        {"e acute then ASCII", "\xC3\xA9x", 2, 0xE9},
        {"U+07FF", "\xDF\xBF", 2, 0x7FF},
        {"U+0800", "\xE0\xA0\x80", 3, 0x800},
        {"nichi", "\xE6\x97\xA5", 3, 0x65E5},
        {"U+D7FF below the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"U+E000 above the surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"U+FFFF", "\xEF\xBF\xBF", 3, 0xFFFF},
        {"U+10000", "\xF0\x90\x80\x80", 4, 0x10000},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"U+110000 is too large", "\xF4\x90\x80\x80", 0, 0},
        {"two-byte form cut by the end", "\xC3", 0, 0},
        {"three-byte form cut by the end", "\xE6\x97", 0, 0},
        {"four-byte form cut by the end", "\xF0\x90\x80", 0, 0},
        {"two-byte form cut by ASCII", "\xC3\x41", 0, 0},
        {"three-byte form cut by ASCII", "\xE6\x97\x41", 0, 0},
        {"three-byte form cut early", "\xE6\x41\xA5", 0, 0},
        {"four-byte form cut by ASCII", "\xF0\x90\x80\x41", 0, 0},
        {"lead byte after a lead byte", "\xC3\xC3\xA9", 0, 0},
        {"stray continuation 0x80", "\x80", 0, 0},
        {"stray continuation 0xBF then ASCII", "\xBF\x41", 0, 0},
        {"overlong NUL C0 80", "\xC0\x80", 0, 0},
        {"overlong C1 BF", "\xC1\xBF", 0, 0},
        {"overlong E0 80 80", "\xE0\x80\x80", 0, 0},
        {"overlong E0 9F BF", "\xE0\x9F\xBF", 0, 0},
        {"overlong F0 80 80 80", "\xF0\x80\x80\x80", 0, 0},
        {"overlong F0 8F BF BF", "\xF0\x8F\xBF\xBF", 0, 0},
        {"surrogate ED A0 80", "\xED\xA0\x80", 0, 0},
        {"surrogate ED BF BF", "\xED\xBF\xBF", 0, 0},
        {"F5 lead byte", "\xF5\x80\x80\x80", 0, 0},
        {"F8 lead byte", "\xF8\x88\x80\x80\x80", 0, 0},
        {"FC lead byte", "\xFC\x84\x80\x80\x80\x80", 0, 0},
        {"FE", "\xFE", 0, 0},
        {"FF", "\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Again a buffer of exactly the text's size, so that the forms cut by the end expose a
        // read of the missing continuation bytes.
        std::vector<unsigned char> text(c.bytes.begin(), c.bytes.end());
        std::uint32_t codePoint = UNTOUCHED;
        EXPECT_EQ(decode_utf8(text.data(), text.size(), codePoint), c.length);
        EXPECT_EQ(codePoint, c.length == 0 ? UNTOUCHED : c.codePoint);
    }
}

TEST(AppendUtf8, TableOfCases)
{
    struct Case {
        const char* label;
        std::uint32_t codePoint;
        std::string bytes;
    };
    const Case cases[] = {
        {"NUL", 0x00, std::string("\0", 1)},
        {"U+007F", 0x7F, "\x7F"},
        {"U+0080", 0x80, "\xC2\x80"},
        {"U+07FF", 0x7FF, "\xDF\xBF"},
        {"U+0800", 0x800, "\xE0\xA0\x80"},
        {"U+D7FF", 0xD7FF, "\xED\x9F\xBF"},
        {"U+E000", 0xE000, "\xEE\x80\x80"},
        {"U+FFFF", 0xFFFF, "\xEF\xBF\xBF"},
        {"U+10000", 0x10000, "\xF0\x90\x80\x80"},
        {"U+10FFFF", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {"surrogate D800 as U+FFFD", 0xD800, "\xEF\xBF\xBD"},
        {"surrogate DFFF as U+FFFD", 0xDFFF, "\xEF\xBF\xBD"},
        {"U+110000 as U+FFFD", 0x110000, "\xEF\xBF\xBD"},
        {"FFFFFFFF as U+FFFD", 0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out = "x";
        append_utf8(out, c.codePoint);
        EXPECT_EQ(hex_text(out), hex_text("x" + c.bytes));
    }
}

TEST(AppendUtf8, DecodeGivesBackEveryScalarValue)
{
    int differences = 0;
    for (std::uint32_t value = 0; value <= 0x10FFFF; ++value) {
        if (value >= 0xD800 && value <= 0xDFFF)
            continue;
        std::string out;
        append_utf8(out, value);
        const std::size_t wantedLength = value < 0x80      ? 1
                                         : value < 0x800   ? 2
                                         : value < 0x10000 ? 3
                                                           : 4;
        std::uint32_t codePoint = UNTOUCHED;
        std::size_t length =
            decode_utf8(reinterpret_cast<const unsigned char*>(out.data()), out.size(), codePoint);
        if ((out.size() != wantedLength || length != wantedLength || codePoint != value) &&
            ++differences <= 10)
            ADD_FAILURE() << "U+" << std::hex << value << ": " << hex_text(out) << " decodes to "
                          << codePoint << " in " << length;
    }
    EXPECT_EQ(differences, 0);
}

// Every text of two and of three bytes: decode_utf8 takes the one prefix that is the
// UTF-8 form of a scalar value (as append_utf8 writes it) and nothing else.
TEST(DecodeUtf8, EveryShortTextDecodesOnlyUtf8Forms)
{
    std::vector<bool> isForm1(1u << 8), isForm2(1u << 16), isForm3(1u << 24);
    for (std::uint32_t value = 0; value < 0x10000; ++value) {
        if (value >= 0xD800 && value <= 0xDFFF)
            continue;
        std::string out;
        append_utf8(out, value);
        std::uint32_t key = 0;
        for (char c : out)
            key = (key << 8) | static_cast<unsigned char>(c);
        (out.size() == 1 ? isForm1 : out.size() == 2 ? isForm2 : isForm3)[key] = true;
    }
    int differences = 0;
    auto check = [&](const unsigned char* text, std::size_t size, std::size_t wanted) {
        std::uint32_t codePoint = UNTOUCHED;
        std::size_t length = decode_utf8(text, size, codePoint);
        std::string back;
        if (length != 0)
            append_utf8(back, codePoint);
        bool same =
            length == wanted && back == std::string(reinterpret_cast<const char*>(text), length);
        if (!same && ++differences <= 10)
            ADD_FAILURE() << hex_text(text, size) << ": length " << length << ", wanted " << wanted;
    };
    for (std::uint32_t key = 0; key < (1u << 16); ++key) {
        const unsigned char text[2] = {static_cast<unsigned char>(key >> 8),
                                       static_cast<unsigned char>(key)};
        check(text, 2, isForm1[text[0]] ? 1 : isForm2[key] ? 2 : 0);
    }
    for (std::uint32_t key = 0; key < (1u << 24); ++key) {
        const unsigned char text[3] = {static_cast<unsigned char>(key >> 16),
                                       static_cast<unsigned char>(key >> 8),
                                       static_cast<unsigned char>(key)};
        check(text, 3, isForm1[text[0]] ? 1 : isForm2[key >> 8] ? 2 : isForm3[key] ? 3 : 0);
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
