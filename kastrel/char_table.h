// The character keystroke table and the double-byte lead test.
#pragma once

#include <cstddef>
#include <cstdint>

struct CharKeyEntry {
    unsigned char ch;    // the source byte; 0 marks an empty row
    unsigned char scan;  // the scan code stored after it
};

constexpr std::size_t CHAR_KEY_TABLE_ROWS = 240;  // filled rows, then empty rows
constexpr std::size_t CHAR_KEY_COUNT = 219;       // the filled rows

extern const CharKeyEntry char_key_table[CHAR_KEY_TABLE_ROWS];

// Row number + 1 of every byte value, 0 for bytes without a row; derived from the table.
struct CharKeyIndex {
    unsigned char rowPlusOne[256];
};
extern const CharKeyIndex char_key_index;

// The row whose ch is the byte, or nullptr when the byte has no row.
inline const CharKeyEntry* find_char_key(unsigned char c)
{
    unsigned char rowPlusOne = char_key_index.rowPlusOne[c];
    return rowPlusOne == 0 ? nullptr : &char_key_table[rowPlusOne - 1];
}

// The same search as a walk in row order, without the index.
const CharKeyEntry* scan_char_key(unsigned char c);

// True for the bytes that can begin a double-byte character: 0x80-0x9F and 0xE0-0xFE.
constexpr bool is_dbcs_lead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE);
}

// How the translation types each byte value: the table row and the lead test in one entry.
enum TypingKind : unsigned char {
    TYPE_PLAIN,      // has a row and begins no double-byte character
    TYPE_LEAD,       // has a row and begins a double-byte character
    TYPE_NONE,       // no row: reported as skipped ('{' begins a key token first)
    TYPE_NONE_LEAD,  // no row, but begins a double-byte character (0xF0 to 0xF2)
};

struct TypingEntry {
    unsigned char scan;  // the row's scan code; 0 without a row
    TypingKind kind;
};

// The pair typed for a byte, as it goes into the body; ch is 0 when the byte is not a plain
// character (no row, or a double-byte lead), since no byte with a row is 0.
struct alignas(2) TypedPair {
    unsigned char ch;
    unsigned char scan;
};

struct TypingTable {
    TypingEntry of[256];
    TypedPair plain[256];
    // The two pairs of a double-byte character as one 32-bit value, the lead's first: the
    // lead's pair (0 for a byte that is no lead with a row), and every byte's pair as a trail,
    // shifted (0 for a byte without a row).
    std::uint32_t lead[256];
    std::uint32_t trail[256];
    // The pair of a plain character as the second of two in a 32-bit value (0 for a byte that
    // is no plain character).
    std::uint32_t plainSecond[256];
    bool reportedAlone[256];  // no row, no lead, and no '{': a "skipped" report of its own
};

constexpr bool has_row(TypingKind kind)
{
    return kind == TYPE_PLAIN || kind == TYPE_LEAD;
}

constexpr bool is_lead(TypingKind kind)
{
    return kind == TYPE_LEAD || kind == TYPE_NONE_LEAD;
}

// Both derived from the character table: with the double-byte lead ranges above, and for a
// single-byte code page, where no byte begins a double-byte character.
extern const TypingTable typing_with_leads;
extern const TypingTable typing_single_byte;
