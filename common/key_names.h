// The key-name table: key names in braces and their keystroke pairs.
#pragma once

#include <cstddef>

struct KeyNameEntry {
    const char* name;  // upper case with braces; "" in the end marker row; nullptr after it
    unsigned char charCode;
    unsigned char scanCode;
};

constexpr std::size_t KEY_NAME_TABLE_ROWS = 200;
constexpr std::size_t KEY_NAME_COUNT = 180;  // named rows before the end marker
constexpr int KEY_NOT_FOUND = -1;

extern const KeyNameEntry key_name_table[KEY_NAME_TABLE_ROWS];

// Row whose name equals token exactly (case-sensitive, NUL-terminated), or KEY_NOT_FOUND.
// The search ends at the end marker row.
int find_key_by_name(const char* token);

// Row whose pair is (charCode, scanCode), or KEY_NOT_FOUND. The search ends at the first
// row whose pair is 00 00, before comparing it.
int find_key_by_pair(unsigned char charCode, unsigned char scanCode);

// The same two searches as a plain walk in row order, without the index; the index must
// give exactly what these give.
int scan_key_by_name(const char* token);
int scan_key_by_pair(unsigned char charCode, unsigned char scanCode);
