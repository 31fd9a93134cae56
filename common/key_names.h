// The key-name table: key names in braces and their keystroke pairs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "macro_file.h"

struct KeyNameEntry {
    const char* name;  // upper case with braces; "" in the end marker row; nullptr after it
    unsigned char charCode;
    unsigned char scanCode;
};

// The table has a fixed size of 200 rows: the 180 named rows, the end marker row at which both
// searches stop, and empty rows after it that are room for more and never reached.
constexpr std::size_t KEY_NAME_TABLE_ROWS = 200;
constexpr std::size_t KEY_NAME_COUNT = 180;  // named rows before the end marker
constexpr int KEY_NOT_FOUND = -1;

extern const KeyNameEntry key_name_table[KEY_NAME_TABLE_ROWS];

// Row whose name equals token exactly (case-sensitive, NUL-terminated), or KEY_NOT_FOUND.
// The search ends at the end marker row.
int find_key_by_name(const char* token);

// The same for a name written into the first 16 bytes at name with zero bytes after it, as the
// compiler reads one: no name of the table is longer than LONGEST_KEY_NAME characters.
constexpr std::size_t LONGEST_KEY_NAME = 13;
constexpr std::size_t KEY_NAME_PADDED = 16;
int find_key_by_padded_name(const unsigned char* name);

// The same for such a name given as two words: its first 8 bytes and the next 8, each with
// the first byte lowest (as padded_name_words makes them, and as a word read from memory is on
// a machine that keeps the least significant byte first).
int find_key_by_words(std::uint64_t first, std::uint64_t second);
void padded_name_words(const unsigned char* name, std::uint64_t& first, std::uint64_t& second);

// The same for a name as written, its letters in any case: a lower-case letter of the name
// matches its upper-case letter in the table, and nothing else does.
int find_key_as_written(std::uint64_t first, std::uint64_t second);

// What the compiler puts in a body for each named row: its key's pair, in the bracket of the
// row's modifier, which follows from the first four characters of its name: "{SHI" Shift,
// "{CTR" Ctrl, "{ALT" Alt, anything else none. bytes holds count bytes (the key's pair, or
// the open pair, the key's pair and the close pair), merged the key's pair and the close
// pair that follow when the bracket before stays open; both are padded with zeros to 8. A
// chain call ("{FN+F1}" to "{FN+F10}") holds its record without a chain file name (77 77, the
// key's number, 00), no modifier and no merge.
struct KeyStroke {
    unsigned char bytes[8];
    unsigned char merged[8];
    Modifier modifier;
    unsigned char mergesAfter;  // the modifier whose bracket it merges with; NO_MERGE for none
    std::uint16_t count;
};
constexpr unsigned char NO_MERGE = 0xFF;  // no Modifier has this value
struct KeyStrokes {
    KeyStroke row[KEY_NAME_COUNT];
};
extern const KeyStrokes key_name_strokes;

// A pair as one number, the first byte lowest: what its two bytes are as a 16-bit number
// read from memory on a machine that keeps the least significant byte first.
constexpr std::size_t pair_number(unsigned char charCode, unsigned char scanCode)
{
    return charCode | static_cast<std::size_t>(scanCode) << 8;
}

// The row of every pair, indexed by its pair_number: the first row in row order whose pair it
// is, or PAIR_HAS_NO_ROW. Made from the table when the program is built.
constexpr unsigned char PAIR_HAS_NO_ROW = 0xFF;
struct PairRows {
    unsigned char row[256 * 256];
};
extern const PairRows key_rows_by_pair;

// Row whose pair is (charCode, scanCode), or KEY_NOT_FOUND. The search ends at the first
// row whose pair is 00 00, before comparing it.
inline int find_key_by_pair(unsigned char charCode, unsigned char scanCode)
{
    const unsigned char row = key_rows_by_pair.row[pair_number(charCode, scanCode)];
    return row == PAIR_HAS_NO_ROW ? KEY_NOT_FOUND : row;
}

// The same two searches as a plain walk in row order, without the index; the index must
// give exactly what these give.
int scan_key_by_name(const char* token);
int scan_key_by_pair(unsigned char charCode, unsigned char scanCode);

// The form in which the renderer writes a named row: its fixed form when it has one (13 names
// such as "{PgUp}" and "{cc:Mail}"), otherwise the generic case folding: '{' and the first
// letter as they are, a character after a '+' as it is, the other letters A to Z lowered.
constexpr std::size_t WRITTEN_NAME_SIZE = 16;  // the longest written form has 13 characters
struct WrittenName {
    char text[WRITTEN_NAME_SIZE];  // NUL-terminated
    std::size_t length;
};
struct WrittenNames {
    WrittenName row[KEY_NAME_COUNT];
};
extern const WrittenNames written_key_names;  // made from the table when the program is built
