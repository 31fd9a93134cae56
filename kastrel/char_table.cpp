// The character keystroke table: the scan code stored after each typeable byte.
#include "char_table.h"

// Printable ASCII takes the scan code of its key on a US layout; '{' and '}' have no row.
// From 0x7F up every byte has a row except 0xF0, 0xF1 and 0xF2. The table has a fixed size of
// 240 rows: the 219 filled rows in ascending order, then empty rows that are room for more;
// the row-order search stops at the first empty row and never reaches the rest.
// ORDER: character rows
// clang-format off
constexpr CharKeyEntry char_key_table[CHAR_KEY_TABLE_ROWS] = {
    /*   0 */ {0x20, 0x39},  // ' '
    /*   1 */ {0x21, 0x02},  // '!'
    /*   2 */ {0x22, 0x28},  // '"'
    /*   3 */ {0x23, 0x04},  // '#'
    /*   4 */ {0x24, 0x05},  // '$'
    /*   5 */ {0x25, 0x06},  // '%'
    /*   6 */ {0x26, 0x08},  // '&'
    /*   7 */ {0x27, 0x28},  // '\''
    /*   8 */ {0x28, 0x0A},  // '('
    /*   9 */ {0x29, 0x0B},  // ')'
    /*  10 */ {0x2A, 0x09},  // '*'
    /*  11 */ {0x2B, 0x0D},  // '+'
    /*  12 */ {0x2C, 0x33},  // ','
    /*  13 */ {0x2D, 0x0C},  // '-'
    /*  14 */ {0x2E, 0x34},  // '.'
    /*  15 */ {0x2F, 0x35},  // '/'
    /*  16 */ {0x30, 0x0B},  // '0'
    /*  17 */ {0x31, 0x02},  // '1'
    /*  18 */ {0x32, 0x03},  // '2'
    /*  19 */ {0x33, 0x04},  // '3'
    /*  20 */ {0x34, 0x05},  // '4'
    /*  21 */ {0x35, 0x06},  // '5'
    /*  22 */ {0x36, 0x07},  // '6'
    /*  23 */ {0x37, 0x08},  // '7'
    /*  24 */ {0x38, 0x09},  // '8'
    /*  25 */ {0x39, 0x0A},  // '9'
    /*  26 */ {0x3A, 0x27},  // ':'
    /*  27 */ {0x3B, 0x27},  // ';'
    /*  28 */ {0x3C, 0x33},  // '<'
    /*  29 */ {0x3D, 0x0D},  // '='
    /*  30 */ {0x3E, 0x34},  // '>'
    /*  31 */ {0x3F, 0x35},  // '?'
    /*  32 */ {0x40, 0x03},  // '@'
    /*  33 */ {0x41, 0x1E},  // 'A'
    /*  34 */ {0x42, 0x30},  // 'B'
    /*  35 */ {0x43, 0x2E},  // 'C'
    /*  36 */ {0x44, 0x20},  // 'D'
    /*  37 */ {0x45, 0x12},  // 'E'
    /*  38 */ {0x46, 0x21},  // 'F'
    /*  39 */ {0x47, 0x22},  // 'G'
    /*  40 */ {0x48, 0x23},  // 'H'
    /*  41 */ {0x49, 0x17},  // 'I'
    /*  42 */ {0x4A, 0x24},  // 'J'
    /*  43 */ {0x4B, 0x25},  // 'K'
    /*  44 */ {0x4C, 0x26},  // 'L'
    /*  45 */ {0x4D, 0x32},  // 'M'
    /*  46 */ {0x4E, 0x31},  // 'N'
    /*  47 */ {0x4F, 0x18},  // 'O'
    /*  48 */ {0x50, 0x19},  // 'P'
    /*  49 */ {0x51, 0x10},  // 'Q'
    /*  50 */ {0x52, 0x13},  // 'R'
    /*  51 */ {0x53, 0x1F},  // 'S'
    /*  52 */ {0x54, 0x14},  // 'T'
    /*  53 */ {0x55, 0x16},  // 'U'
    /*  54 */ {0x56, 0x2F},  // 'V'
    /*  55 */ {0x57, 0x11},  // 'W'
    /*  56 */ {0x58, 0x2D},  // 'X'
    /*  57 */ {0x59, 0x15},  // 'Y'
    /*  58 */ {0x5A, 0x2C},  // 'Z'
    /*  59 */ {0x5B, 0x1A},  // '['
    /*  60 */ {0x5C, 0x2B},  // '\\'
    /*  61 */ {0x5D, 0x1B},  // ']'
    /*  62 */ {0x5E, 0x07},  // '^'
    /*  63 */ {0x5F, 0x0C},  // '_'
    /*  64 */ {0x60, 0x29},  // '`'
    /*  65 */ {0x61, 0x1E},  // 'a'
    /*  66 */ {0x62, 0x30},  // 'b'
    /*  67 */ {0x63, 0x2E},  // 'c'
    /*  68 */ {0x64, 0x20},  // 'd'
    /*  69 */ {0x65, 0x12},  // 'e'
    /*  70 */ {0x66, 0x21},  // 'f'
    /*  71 */ {0x67, 0x22},  // 'g'
    /*  72 */ {0x68, 0x23},  // 'h'
    /*  73 */ {0x69, 0x17},  // 'i'
    /*  74 */ {0x6A, 0x24},  // 'j'
    /*  75 */ {0x6B, 0x25},  // 'k'
    /*  76 */ {0x6C, 0x26},  // 'l'
    /*  77 */ {0x6D, 0x32},  // 'm'
    /*  78 */ {0x6E, 0x31},  // 'n'
    /*  79 */ {0x6F, 0x18},  // 'o'
    /*  80 */ {0x70, 0x19},  // 'p'
    /*  81 */ {0x71, 0x10},  // 'q'
    /*  82 */ {0x72, 0x13},  // 'r'
    /*  83 */ {0x73, 0x1F},  // 's'
    /*  84 */ {0x74, 0x14},  // 't'
    /*  85 */ {0x75, 0x16},  // 'u'
    /*  86 */ {0x76, 0x2F},  // 'v'
    /*  87 */ {0x77, 0x11},  // 'w'
    /*  88 */ {0x78, 0x2D},  // 'x'
    /*  89 */ {0x79, 0x15},  // 'y'
    /*  90 */ {0x7A, 0x2C},  // 'z'
    /*  91 */ {0x7C, 0x2B},  // '|'
    /*  92 */ {0x7E, 0x29},  // '~'
    /*  93 */ {0x7F, 0x00},
    /*  94 */ {0x80, 0xFF},
    /*  95 */ {0x81, 0xFF},
    /*  96 */ {0x82, 0xFF},
    /*  97 */ {0x83, 0xFF},
    /*  98 */ {0x84, 0x08},
    /*  99 */ {0x85, 0xFF},
    /* 100 */ {0x86, 0xFF},
    /* 101 */ {0x87, 0xFF},
    /* 102 */ {0x88, 0x03},
    /* 103 */ {0x89, 0x00},
    /* 104 */ {0x8A, 0x45},
    /* 105 */ {0x8B, 0xFF},
    /* 106 */ {0x8C, 0xFF},
    /* 107 */ {0x8D, 0xFF},
    /* 108 */ {0x8E, 0x00},
    /* 109 */ {0x8F, 0xFF},
    /* 110 */ {0x90, 0x69},
    /* 111 */ {0x91, 0x36},
    /* 112 */ {0x92, 0xEF},
    /* 113 */ {0x93, 0x2D},
    /* 114 */ {0x94, 0xFF},
    /* 115 */ {0x95, 0xFF},
    /* 116 */ {0x96, 0x00},
    /* 117 */ {0x97, 0xFF},
    /* 118 */ {0x98, 0x0F},
    /* 119 */ {0x99, 0x02},
    /* 120 */ {0x9A, 0xFF},
    /* 121 */ {0x9B, 0xFF},
    /* 122 */ {0x9C, 0xFF},
    /* 123 */ {0x9D, 0xFF},
    /* 124 */ {0x9E, 0xFF},
    /* 125 */ {0x9F, 0xFF},
    /* 126 */ {0xA0, 0x00},
    /* 127 */ {0xA1, 0x07},
    /* 128 */ {0xA2, 0xFF},
    /* 129 */ {0xA3, 0xFF},
    /* 130 */ {0xA4, 0xFF},
    /* 131 */ {0xA5, 0xFF},
    /* 132 */ {0xA6, 0x0A},
    /* 133 */ {0xA7, 0x09},
    /* 134 */ {0xA8, 0xFF},
    /* 135 */ {0xA9, 0xFF},
    /* 136 */ {0xAA, 0xFF},
    /* 137 */ {0xAB, 0xFF},
    /* 138 */ {0xAC, 0x08},
    /* 139 */ {0xAD, 0xFF},
    /* 140 */ {0xAE, 0xFF},
    /* 141 */ {0xAF, 0xFF},
    /* 142 */ {0xB0, 0x67},
    /* 143 */ {0xB1, 0x00},
    /* 144 */ {0xB2, 0x45},
    /* 145 */ {0xB3, 0xFF},
    /* 146 */ {0xB4, 0xFF},
    /* 147 */ {0xB5, 0xFF},
    /* 148 */ {0xB6, 0x00},
    /* 149 */ {0xB7, 0xFF},
    /* 150 */ {0xB8, 0x57},
    /* 151 */ {0xB9, 0x30},
    /* 152 */ {0xBA, 0xF0},
    /* 153 */ {0xBB, 0x2D},
    /* 154 */ {0xBC, 0x1A},
    /* 155 */ {0xBD, 0xFF},
    /* 156 */ {0xBE, 0x00},
    /* 157 */ {0xBF, 0xFF},
    /* 158 */ {0xC0, 0x0F},
    /* 159 */ {0xC1, 0x02},
    /* 160 */ {0xC2, 0xFF},
    /* 161 */ {0xC3, 0xFF},
    /* 162 */ {0xC4, 0xFF},
    /* 163 */ {0xC5, 0xFF},
    /* 164 */ {0xC6, 0xFF},
    /* 165 */ {0xC7, 0xFF},
    /* 166 */ {0xC8, 0x00},
    /* 167 */ {0xC9, 0x07},
    /* 168 */ {0xCA, 0xFF},
    /* 169 */ {0xCB, 0xFF},
    /* 170 */ {0xCC, 0xFF},
    /* 171 */ {0xCD, 0xFF},
    /* 172 */ {0xCE, 0x0A},
    /* 173 */ {0xCF, 0x09},
    /* 174 */ {0xD0, 0xFF},
    /* 175 */ {0xD1, 0xFF},
    /* 176 */ {0xD2, 0xFF},
    /* 177 */ {0xD3, 0xFF},
    /* 178 */ {0xD4, 0x03},
    /* 179 */ {0xD5, 0xFF},
    /* 180 */ {0xD6, 0x3F},
    /* 181 */ {0xD7, 0x2F},
    /* 182 */ {0xD8, 0xAC},
    /* 183 */ {0xD9, 0xDA},
    /* 184 */ {0xDA, 0x45},
    /* 185 */ {0xDB, 0xFF},
    /* 186 */ {0xDC, 0x1D},
    /* 187 */ {0xDD, 0xFF},
    /* 188 */ {0xDE, 0x30},
    /* 189 */ {0xDF, 0xFF},
    /* 190 */ {0xE0, 0x07},
    /* 191 */ {0xE1, 0xFF},
    /* 192 */ {0xE2, 0xFF},
    /* 193 */ {0xE3, 0xFF},
    /* 194 */ {0xE4, 0xF7},
    /* 195 */ {0xE5, 0x0B},
    /* 196 */ {0xE6, 0x03},
    /* 197 */ {0xE7, 0xFF},
    /* 198 */ {0xE8, 0xFF},
    /* 199 */ {0xE9, 0xFF},
    /* 200 */ {0xEA, 0x07},
    /* 201 */ {0xEB, 0x42},
    /* 202 */ {0xEC, 0xFF},
    /* 203 */ {0xED, 0xFF},
    /* 204 */ {0xEE, 0xD7},
    /* 205 */ {0xEF, 0x01},
    /* 206 */ {0xF3, 0x07},
    /* 207 */ {0xF4, 0xFF},
    /* 208 */ {0xF5, 0xFF},
    /* 209 */ {0xF6, 0xFF},
    /* 210 */ {0xF7, 0xFF},
    /* 211 */ {0xF8, 0x0A},
    /* 212 */ {0xF9, 0x09},
    /* 213 */ {0xFA, 0xFF},
    /* 214 */ {0xFB, 0xFF},
    /* 215 */ {0xFC, 0xFF},
    /* 216 */ {0xFD, 0xFF},
    /* 217 */ {0xFE, 0xFF},
    /* 218 */ {0xFF, 0xFF},
    // rows 219 to 239: empty
};
// clang-format on

const CharKeyEntry* scan_char_key(unsigned char c)
{
    // Walks the rows from the first and stops at the first match or the first empty row, so 'A'
    // (0x41) is found at row 33 after 33 misses. It gives the same answers as find_char_key, which
    // reaches the row in one step through the index, as long as no byte has two rows: this walk
    // would return the first of them, the index the last.
    for (const CharKeyEntry& row : char_key_table) {
        // The empty-row test has to come before the comparison. An empty row holds ch 0, so with
        // the tests the other way round a search for byte 0 would return row 219 instead of
        // nullptr.
        if (row.ch == 0)
            return nullptr;
        if (row.ch == c)
            return &row;
    }
    // Reached only when no row is empty, that is, once the table has been filled to its last row.
    return nullptr;
}

namespace {

// Inverts the table at compile time: from row-to-byte into byte-to-row. Rows are stored plus one
// so that 0 can mean "no row" while row 0, the space, stays reachable as 1. The highest value is
// 219, for byte 0xFF, which fits an unsigned char; more than 255 filled rows would not.
constexpr CharKeyIndex build_char_index()
{
    // The zeros set here are the final answer for bytes the loop doesn't touch, such as '{', '}'
    // and 0xF0 to 0xF2.
    CharKeyIndex index{};
    // The bound is the number of filled rows, not the table size. Going on into the empty rows
    // would write to entry 0, and byte 0 would then appear to have a row. CHAR_KEY_COUNT must
    // therefore grow together with the table.
    for (std::size_t row = 0; row < CHAR_KEY_COUNT; ++row)
        index.rowPlusOne[char_key_table[row].ch] = static_cast<unsigned char>(row + 1);
    return index;
}

}  // namespace

// A constant expression, so it is ready before any code runs and the typing tables below can be
// built from it at compile time. The extern declaration in the header gives it external linkage,
// which a constexpr variable would not have by itself.
constexpr CharKeyIndex char_key_index = build_char_index();

namespace {

// Works out every per-byte answer in advance, so that typing a byte is a lookup. With leads false
// no byte counts as a lead: 0x81 changes from TYPE_LEAD to TYPE_PLAIN and 0xF0 from TYPE_NONE_LEAD
// to TYPE_NONE, while the scan codes stay the same.
constexpr TypingTable build_typing(bool leads)
{
    // Everything starts as zero, and the loop fills only the entries that apply. A zero left in
    // plain, plainSecond, lead or trail is the sign that the byte cannot be typed in that way.
    TypingTable typing{};
    // The counter is wider than a byte because it has to reach 256 to end the loop; an unsigned
    // char would wrap from 255 to 0 and never stop.
    for (std::size_t c = 0; c < 256; ++c) {
        unsigned char rowPlusOne = char_key_index.rowPlusOne[c];
        bool lead = leads && is_dbcs_lead(static_cast<unsigned char>(c));
        // The test for 0 guards the subtraction, which would otherwise index before the table. A
        // scan of 0 does not prove that a row is absent, since 0x7F has a row with scan 0x00; kind
        // is what tells the two apart.
        typing.of[c].scan = rowPlusOne == 0 ? 0 : char_key_table[rowPlusOne - 1].scan;
        typing.of[c].kind =
            rowPlusOne == 0 ? (lead ? TYPE_NONE_LEAD : TYPE_NONE) : (lead ? TYPE_LEAD : TYPE_PLAIN);
        // Character in the low byte, scan code in the next: 'A' gives 0x41 | 0x1E << 8 = 0x1E41.
        // Stored little-endian, the character comes first in memory. The scan is widened to 32
        // bits before the shift, and the upper half stays free for a second pair.
        const std::uint32_t bytes = std::uint32_t(c) | std::uint32_t(typing.of[c].scan) << 8;
        if (typing.of[c].kind == TYPE_PLAIN) {
            typing.plain[c] = TypedPair{static_cast<unsigned char>(c), typing.of[c].scan};
            // Moved to the upper half, so that it can be combined by OR with another pair in the
            // lower half: 'A' becomes 0x1E410000.
            typing.plainSecond[c] = bytes << 16;
        }
        // Left unshifted because the lead is the first of the two pairs. A lead without a row
        // keeps 0 here, as it has no pair to type.
        if (typing.of[c].kind == TYPE_LEAD)
            typing.lead[c] = bytes;
        // Leads are included as well as plain characters, because a byte after a lead is its trail
        // whatever it would be alone. Lead 0x81 with trail 'A' gives 0x0000FF81 | 0x1E410000 =
        // 0x1E41FF81, the bytes 81 FF 41 1E when stored little-endian.
        if (has_row(typing.of[c].kind))
            typing.trail[c] = bytes << 16;
        // '{' is left out although it has no row, since it begins a key token; '}' is set. 0xF0 to
        // 0xF2 are set only in the single-byte table, because with leads on they are
        // TYPE_NONE_LEAD.
        typing.reportedAlone[c] = typing.of[c].kind == TYPE_NONE && c != '{';
    }
    return typing;
}

}  // namespace

// compile_into picks this table when no code page is given or when the given one has double-byte
// characters.
constexpr TypingTable typing_with_leads = build_typing(true);
constexpr TypingTable typing_single_byte = build_typing(false);

// The word-at-a-time typing takes a pair of 0 for a byte that is not typed that way; no byte
// with a row may give one.
static_assert(!has_row(typing_with_leads.of[0].kind) && !has_row(typing_single_byte.of[0].kind),
              "byte 0 has no row");
