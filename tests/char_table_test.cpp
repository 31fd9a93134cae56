// The character keystroke table for every byte value, its row order, and the lead-byte test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "char_table.h"

namespace {

// Outside 0x00 to 0xFF, because both ends of that range are real scan codes in the grid below:
// 0x7F has 0x00 and 0xFF has 0xFF. The grid's literal -1 cells rely on having this same value.
constexpr int NO_ROW = -1;

// The scan code of every byte, or NO_ROW, written out from the keyboard layout and the
// upper-range grid, independently of the table.
struct ExpectedScans {
    int scan[256];
};

// By byte value, the order in which the table's rows ascend.
// ORDER: character rows
ExpectedScans expected_scans()
{
    ExpectedScans e;
    // Bytes that nothing below names keep NO_ROW, which is how '{', '}' and the control characters
    // get their expectation.
    for (int& s : e.scan)
        s = NO_ROW;
    // Gives neighbouring keys consecutive scan codes from first on: "qwertyuiop" from 0x10 makes q
    // 0x10, w 0x11 and p 0x19. Shifted characters are passed with the same first as the plain
    // ones, since both sit on one key.
    auto keys = [&e](const char* chars, int first) {
        for (int i = 0; chars[i] != '\0'; ++i)
            e.scan[static_cast<unsigned char>(chars[i])] = first + i;
    };
    e.scan[0x20] = 0x39;  // space
    keys("1234567890", 0x02);
    keys("!@#$%^&*()", 0x02);
    keys("-", 0x0C);
    keys("_", 0x0C);
    keys("=", 0x0D);
    keys("+", 0x0D);
    keys("qwertyuiop", 0x10);
    keys("QWERTYUIOP", 0x10);
    keys("[", 0x1A);
    keys("]", 0x1B);
    keys("asdfghjkl", 0x1E);
    keys("ASDFGHJKL", 0x1E);
    keys(";", 0x27);
    keys(":", 0x27);
    keys("'", 0x28);
    keys("\"", 0x28);
    keys("`", 0x29);
    keys("~", 0x29);
    keys("\\", 0x2B);
    keys("|", 0x2B);
    keys("zxcvbnm", 0x2C);
    keys("ZXCVBNM", 0x2C);
    keys(",", 0x33);
    keys("<", 0x33);
    keys(".", 0x34);
    keys(">", 0x34);
    keys("/", 0x35);
    keys("?", 0x35);
    // 0x7F, then 0x80 to 0xFF by high digit; -1 marks the bytes without a row.
    // clang-format off
    const int upper[9][16] = {
        /* 7x */ {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, 0x00},
        /* 8x */ {0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x45, 0xFF, 0xFF, 0xFF, 0x00, 0xFF},
        /* 9x */ {0x69, 0x36, 0xEF, 0x2D, 0xFF, 0xFF, 0x00, 0xFF, 0x0F, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        /* Ax */ {0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0xFF, 0xFF, 0xFF},
        /* Bx */ {0x67, 0x00, 0x45, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x57, 0x30, 0xF0, 0x2D, 0x1A, 0xFF, 0x00, 0xFF},
        /* Cx */ {0x0F, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x09},
        /* Dx */ {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xFF, 0x3F, 0x2F, 0xAC, 0xDA, 0x45, 0xFF, 0x1D, 0xFF, 0x30, 0xFF},
        /* Ex */ {0x07, 0xFF, 0xFF, 0xFF, 0xF7, 0x0B, 0x03, 0xFF, 0xFF, 0xFF, 0x07, 0x42, 0xFF, 0xFF, 0xD7, 0x01},
        /* Fx */ {-1, -1, -1, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x0A, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    // clang-format on
    for (int high = 0; high < 9; ++high)
        for (int low = 0; low < 16; ++low)
            if (upper[high][low] != -2)
                e.scan[(high + 7) * 16 + low] = upper[high][low];
    // Grid row 0 stands for 0x70, so cell [0][15] went to 7 * 16 + 15 = 0x7F and cell [8][3] to
    // 0xF3. The -2 cells were passed over; storing them would have wiped the letters p to z and
    // the signs up to '~' set above.
    return e;
}

std::string byte_label(int b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

TEST(CharKeyTable, EveryByteHasItsKeyboardRowOrNone)
{
    const ExpectedScans e = expected_scans();
    int rows = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(byte_label(b));
        const unsigned char c = static_cast<unsigned char>(b);
        const CharKeyEntry* found = find_char_key(c);
        const CharKeyEntry* scanned = scan_char_key(c);
        // The two lookups must agree on the row itself, not just on its contents, and on null for
        // a byte without one.
        EXPECT_EQ(found, scanned);
        if (e.scan[b] == NO_ROW) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ++rows;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->ch, c);
        EXPECT_EQ(found->scan, e.scan[b]);
    }
    // 93 characters from space to '~' without the two braces, and 126 from 0x7F to 0xFF without
    // 0xF0, 0xF1 and 0xF2.
    EXPECT_EQ(rows, 219);
}

TEST(CharKeyTable, ChosenBytesAndTheirScanCodes)
{
    struct Case {
        const char* label;
        unsigned char byte;
        int scan;  // NO_ROW: not found
    };
    // 0x00 has to be missing although the empty rows at the table's end hold ch 0, and 0x7F has to
    // be found although its scan code is 0, so a scan code of 0 cannot serve as the sign of a
    // missing row.
    const Case cases[] = {
        {"a", 'a', 0x1E},
        {"A", 'A', 0x1E},
        {"space", ' ', 0x39},
        {"x", 'x', 0x2D},
        {"w is not a chain mark", 'w', 0x11},
        {"0x7F", 0x7F, 0x00},
        {"0x84", 0x84, 0x08},
        {"0xFF", 0xFF, 0xFF},
        {"0xF0", 0xF0, NO_ROW},
        {"0xF1", 0xF1, NO_ROW},
        {"0xF2", 0xF2, NO_ROW},
        {"0xF3", 0xF3, 0x07},
        {"0xEF", 0xEF, 0x01},
        {"0xBA", 0xBA, 0xF0},
        {"{", '{', NO_ROW},
        {"}", '}', NO_ROW},
        {"|", '|', 0x2B},
        {"~", '~', 0x29},
        {"0x00", 0x00, NO_ROW},
        {"0x01", 0x01, NO_ROW},
        {"0x1A", 0x1A, NO_ROW},
        {"0x1F", 0x1F, NO_ROW},
        {"tab", '\t', NO_ROW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CharKeyEntry* row = find_char_key(c.byte);
        if (c.scan == NO_ROW) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->ch, c.byte);
            EXPECT_EQ(row->scan, c.scan);
        }
    }
}

TEST(CharKeyTable, RowsAscendThenEmptyRows)
{
    // The loops below index rows 0 to 239, so another table size must stop the test before them.
    ASSERT_EQ(CHAR_KEY_TABLE_ROWS, 240u);
    for (std::size_t r = 0; r < 219; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_NE(char_key_table[r].ch, 0);
        // Row 0 has no row before it, and r - 1 would wrap round. The strict comparison also rules
        // out two rows for one byte.
        if (r > 0) {
            EXPECT_LT(char_key_table[r - 1].ch, char_key_table[r].ch);
        }
    }
    for (std::size_t r = 219; r < 240; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(char_key_table[r].ch, 0);
        EXPECT_EQ(char_key_table[r].scan, 0);
    }
}

TEST(CharKeyTable, NoTypedPairLooksLikeABracketOrAChainMark)
{
    for (std::size_t r = 0; r < 219; ++r) {
        const CharKeyEntry& e = char_key_table[r];
        SCOPED_TRACE(byte_label(e.ch));
        // In a macro body a typed character is its byte followed by its scan code, so a row such
        // as 83 7E would read as a bracket and 77 77 as a chain call. As the table stands, 0x83
        // has scan code 0xFF and 'w' has 0x11.
        bool bracketByte = e.ch == 0x83 || e.ch == 0x04 || e.ch == 0x08;
        EXPECT_FALSE(bracketByte && (e.scan == 0x7E || e.scan == 0xFE));
        EXPECT_FALSE(e.ch == 0x77 && e.scan == 0x77);
    }
}

TEST(DbcsLead, RangesAndBoundaries)
{
    const unsigned char leads[] = {0x80, 0x81, 0x9F, 0xE0, 0xF0, 0xFE};
    const unsigned char others[] = {0x00, 0x41, 0x7E, 0x7F, 0xA0, 0xDF, 0xFF};
    for (unsigned char b : leads)
        EXPECT_TRUE(is_dbcs_lead(b)) << byte_label(b);
    for (unsigned char b : others)
        EXPECT_FALSE(is_dbcs_lead(b)) << byte_label(b);
    // All 256 values against the two ranges, 32 and 31 bytes long; 0xFF lies just past the second
    // and is no lead.
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE);
        EXPECT_EQ(is_dbcs_lead(static_cast<unsigned char>(b)), lead) << byte_label(b);
    }
}

}  // namespace
