// The layout of a code page's tables, shared by the lookups in code_page.cpp and the data in
// generated/code_page_data.cpp; it names nothing of either.
#pragma once

#include <cstddef>
#include <cstdint>

// Every page holds each byte below KEPT_BELOW as the character of the same number, both ways
// (ASCII), as the tests of the tables check: such bytes go through a conversion as they are.
constexpr unsigned KEPT_BELOW = 0x80;

constexpr std::uint16_t NO_CHARACTER = 0xFFFF;  // in a decode table: these bytes are none
constexpr std::uint16_t NO_BYTES = 0xFFFF;      // in an encode table: the page cannot hold it

// A code page as static tables. Decoding: a byte is a character of its own when singleByte
// says so; otherwise, in a page with double-byte characters, leadRow gives its row of
// doubleByte (row 0 holds no character), indexed by the trail byte less firstTrail.
// Encoding: encodeBlock gives the block of 256 entries in encodeBytes for the high byte of a
// code point, and the entry for its low byte is a single byte (below 0x100) or a lead byte
// times 256 plus a trail byte. Only the Basic Multilingual Plane has entries.
struct CodePage {
    int number;
    const std::uint16_t* singleByte;  // 256 code points
    const std::uint8_t* leadRow;      // 256 rows; nullptr in a single-byte page
    const std::uint16_t* doubleByte;  // rows of trailCount code points
    unsigned firstTrail;
    unsigned trailCount;
    const std::uint8_t* encodeBlock;   // 256 block numbers
    const std::uint16_t* encodeBytes;  // blocks of 256 entries
};

extern const CodePage code_page_437;
extern const CodePage code_page_850;
extern const CodePage code_page_932;

// The place in doubleByte of a lead byte and a trail byte in a page with double-byte
// characters, or NO_DOUBLE_BYTE_PLACE for a trail byte outside the columns; a byte that is no
// lead has row 0, which holds no character.
constexpr std::size_t NO_DOUBLE_BYTE_PLACE = SIZE_MAX;
inline std::size_t double_byte_place(const CodePage& cp, unsigned char lead, unsigned char trail)
{
    const unsigned column = trail - cp.firstTrail;  // below firstTrail: past every column
    if (column >= cp.trailCount)
        return NO_DOUBLE_BYTE_PLACE;
    return std::size_t{cp.leadRow[lead]} * cp.trailCount + column;
}

// The character of a lead byte and a trail byte there, or NO_CHARACTER.
inline std::uint16_t double_byte_code_point(const CodePage& cp, unsigned char lead,
                                            unsigned char trail)
{
    const std::size_t place = double_byte_place(cp, lead, trail);
    return place == NO_DOUBLE_BYTE_PLACE ? NO_CHARACTER : cp.doubleByte[place];
}

// The character that text[0..size) begins with, as decode_code_page gives it: its length 1 or
// 2 with codePoint set, or 0 with codePoint left alone. Reads at most text[0] and text[1].
inline std::size_t decode_in_page(const CodePage& cp, const unsigned char* text, std::size_t size,
                                  std::uint32_t& codePoint)
{
    if (size == 0)
        return 0;
    const std::uint16_t single = cp.singleByte[text[0]];
    if (single != NO_CHARACTER) {
        codePoint = single;
        return 1;
    }
    if (cp.leadRow == nullptr || size < 2)
        return 0;
    const std::uint16_t pair = double_byte_code_point(cp, text[0], text[1]);
    if (pair == NO_CHARACTER)
        return 0;
    codePoint = pair;
    return 2;
}

// The bytes of codePoint in the page: a single byte (below 0x100), a lead byte times 256 plus a
// trail byte, or NO_BYTES.
inline std::uint16_t code_page_bytes(const CodePage& cp, std::uint32_t codePoint)
{
    if (codePoint > 0xFFFF)
        return NO_BYTES;
    return cp.encodeBytes[cp.encodeBlock[codePoint >> 8] * 256u + (codePoint & 0xFF)];
}
