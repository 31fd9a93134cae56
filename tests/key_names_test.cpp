// The key-name table row by row, the invariants both lookups rely on, and both lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "key_names.h"

namespace {

// One expected table row. A macro file stores a key as two bytes, charCode first and then
// scanCode, which is also the argument order of the lookups by pair.
struct Row {
    std::string name;
    unsigned char charCode;
    unsigned char scanCode;
};

// The 180 named rows written out independently of the table, from the key layout.
// ORDER: key rows
std::vector<Row> expected_rows()
{
    // The position in this vector is the row number, so the order of the blocks matters: function
    // keys fill rows 0 to 49, Ctrl letters 50 to 75, Alt letters 76 to 101 and the list at the end
    // 102 to 179.
    std::vector<Row> rows;
    // With a zero charCode the scan code alone tells these keys apart. The four blocks use ranges
    // that do not overlap: 3B to 44 plain, 54 to 5D with Shift, 5E to 67 with Ctrl and 68 to 71
    // with Alt.
    for (int n = 1; n <= 10; ++n)
        rows.push_back(
            {"{F" + std::to_string(n) + "}", 0x00, static_cast<unsigned char>(0x3A + n)});
    for (int n = 1; n <= 10; ++n)
        rows.push_back(
            {"{SHIFT+F" + std::to_string(n) + "}", 0x00, static_cast<unsigned char>(0x53 + n)});
    for (int n = 1; n <= 10; ++n)
        rows.push_back(
            {"{CTRL+F" + std::to_string(n) + "}", 0x00, static_cast<unsigned char>(0x5D + n)});
    for (int n = 1; n <= 10; ++n)
        rows.push_back(
            {"{ALT+F" + std::to_string(n) + "}", 0x00, static_cast<unsigned char>(0x67 + n)});
    // The reverse of the blocks above: the number is in charCode and scanCode is zero, so Fn+F10
    // is 0A 00. No other named row has a zero scanCode.
    for (int n = 1; n <= 10; ++n)
        rows.push_back({"{FN+F" + std::to_string(n) + "}", static_cast<unsigned char>(n), 0x00});
    // Indexed by letter from A to Z, while the values follow the places on the keyboard: Q, W and
    // E are 10, 11 and 12. The Ctrl and Alt blocks share it.
    const unsigned char letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        rows.push_back({std::string("{CTRL+") + static_cast<char>('A' + i) + "}",
                        static_cast<unsigned char>(i + 1), letterScan[i]});
    for (int i = 0; i < 26; ++i)
        rows.push_back(
            {std::string("{ALT+") + static_cast<char>('A' + i) + "}", 0x00, letterScan[i]});
    // These rows follow no formula and are written out in table order. With Shift, the cursor keys
    // carry the character of the numeric pad: {SHIFT+END} is 31, the digit 1, with the same scan
    // code 4F as {END}.
    const std::vector<Row> rest = {
        {"{ON}", 0x00, 0xA0},         {"{SHIFT+ON}", 0x00, 0xA1},  {"{CTRL+ON}", 0x00, 0xA2},
        {"{ALT+ON}", 0x00, 0xA3},     {"{END}", 0x00, 0x4F},       {"{SHIFT+END}", 0x31, 0x4F},
        {"{CTRL+END}", 0x00, 0x75},   {"{HOME}", 0x00, 0x47},      {"{SHIFT+HOME}", 0x37, 0x47},
        {"{CTRL+HOME}", 0x00, 0x77},  {"{PGUP}", 0x00, 0x49},      {"{SHIFT+PGUP}", 0x39, 0x49},
        {"{CTRL+PGUP}", 0x00, 0x84},  {"{PGDN}", 0x00, 0x51},      {"{SHIFT+PGDN}", 0x33, 0x51},
        {"{CTRL+PGDN}", 0x00, 0x76},  {"{UP}", 0x00, 0x48},        {"{SHIFT+UP}", 0x38, 0x48},
        {"{CTRL+UP}", 0x00, 0x8D},    {"{LEFT}", 0x00, 0x4B},      {"{SHIFT+LEFT}", 0x34, 0x4B},
        {"{CTRL+LEFT}", 0x00, 0x73},  {"{RIGHT}", 0x00, 0x4D},     {"{SHIFT+RIGHT}", 0x36, 0x4D},
        {"{CTRL+RIGHT}", 0x00, 0x74}, {"{DOWN}", 0x00, 0x50},      {"{SHIFT+DOWN}", 0x32, 0x50},
        {"{CTRL+DOWN}", 0x00, 0x91},  {"{INS}", 0x00, 0x52},       {"{SHIFT+INS}", 0x30, 0x52},
        {"{CTRL+INS}", 0x00, 0x92},   {"{DEL}", 0x00, 0x53},       {"{SHIFT+DEL}", 0x2E, 0x53},
        {"{CTRL+DEL}", 0x00, 0x93},   {"{BACKSP}", 0x08, 0x0E},    {"{CTRL+BACKSP}", 0x7F, 0x0E},
        {"{TAB}", 0x09, 0x0F},        {"{SHIFT+TAB}", 0x00, 0x0F}, {"{CTRL+TAB}", 0x00, 0x94},
        {"{ALT+TAB}", 0x00, 0xA5},    {"{ENTER}", 0x0D, 0x1C},     {"{CTRL+ENTER}", 0x0A, 0x1C},
        {"{ALT+ENTER}", 0x00, 0x1C},  {"{ESC}", 0x1B, 0x01},       {"{ZOOM}", 0x00, 0xD0},
        {"{DATE}", 0x00, 0xD1},       {"{TIME}", 0x00, 0xD2},      {"{CUT}", 0x00, 0xD4},
        {"{COPY}", 0x00, 0xD5},       {"{PASTE}", 0x00, 0xD6},     {"{SHIFT+SPACE}", 0x20, 0x39},
        {"{FILER}", 0x00, 0xA8},      {"{APPT}", 0x00, 0xB0},      {"{PHONE}", 0x00, 0xB4},
        {"{MEMO}", 0x00, 0xB8},       {"{QUICKEN}", 0x00, 0xAC},   {"{123}", 0x00, 0xBC},
        {"{CALC}", 0x00, 0xC0},       {"{MORE}", 0x00, 0xA4},      {"{SETUP}", 0x00, 0xAE},
        {"{STOPWATCH}", 0x00, 0xB6},  {"{DATABASE}", 0x00, 0xBA},  {"{NOTETAKER}", 0x00, 0xBE},
        {"{COMM}", 0x00, 0xB2},       {"{DOS}", 0x00, 0xC2},       {"{WORLDTIME}", 0x00, 0xC6},
        {"{MACROS}", 0x00, 0xAA},     {"{LAPLINKRA}", 0x00, 0xAB}, {"{ALT+APPT}", 0x00, 0xB3},
        {"{ALT+PHONE}", 0x00, 0xB7},  {"{ALT+MEMO}", 0x00, 0xBB},  {"{ALT+QUICKEN}", 0x00, 0xAF},
        {"{CC:MAIL}", 0x00, 0xBF},    {"{ALT+CALC}", 0x00, 0xC3},  {"{ALT+MORE}", 0x00, 0xA7},
        {"{MENU}", 0x00, 0xC8},       {"{CTRL+MENU}", 0x00, 0xCA}, {"{ALT+MENU}", 0x00, 0xCB},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// A row moved, added or changed in the table fails here under its number and name, before the
// lookup tests that use fixed row numbers have to be puzzled out.
TEST(KeyNameTable, NamedRowsHoldTheKeyLayoutInOrder)
{
    const std::vector<Row> rows = expected_rows();
    // Both sizes are settled first, since the loop takes its bound from the expected rows and
    // indexes the table with it. The 200 rows are 180 named ones, the end marker and 19 empty
    // rows.
    ASSERT_EQ(rows.size(), 180u);
    ASSERT_EQ(KEY_NAME_TABLE_ROWS, 200u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r) + " " + rows[r].name);
        const KeyNameEntry& entry = key_name_table[r];
        // Building a std::string from a null pointer is undefined, so a missing name has to stop
        // the test here.
        ASSERT_NE(entry.name, nullptr);
        EXPECT_EQ(std::string(entry.name), rows[r].name);
        EXPECT_EQ(entry.charCode, rows[r].charCode);
        EXPECT_EQ(entry.scanCode, rows[r].scanCode);
    }
}

// The end marker has an empty name while the rows after it have a null one. A scan by name that
// went past the marker would meet those null pointers.
TEST(KeyNameTable, EndMarkerThenEmptyRows)
{
    ASSERT_NE(key_name_table[180].name, nullptr);
    EXPECT_STREQ(key_name_table[180].name, "");
    EXPECT_EQ(key_name_table[180].charCode, 0);
    EXPECT_EQ(key_name_table[180].scanCode, 0);
    for (std::size_t r = 181; r < 200; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(key_name_table[r].name, nullptr);
        EXPECT_EQ(key_name_table[r].charCode, 0);
        EXPECT_EQ(key_name_table[r].scanCode, 0);
    }
}

// Unique names and unique pairs give every lookup a single right answer, without which an index
// and a scan in row order could rightly disagree.
TEST(KeyNameTable, InvariantsTheLookupsRelyOn)
{
    std::set<std::string> names;
    std::set<std::pair<int, int>> pairs;
    int chainRows = 0;
    for (std::size_t r = 0; r < 180; ++r) {
        const KeyNameEntry& e = key_name_table[r];
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_NE(e.name, nullptr);
        const std::string name = e.name;
        // The set refuses a value it already holds, and second is then false, so the later of two
        // equal rows is the one reported.
        EXPECT_TRUE(names.insert(name).second) << "name twice: " << name;
        EXPECT_TRUE(pairs.insert({e.charCode, e.scanCode}).second) << "pair twice: " << name;
        // 00 00 belongs to the end marker; a key with this pair could not be told from the end of
        // the table.
        EXPECT_FALSE(e.charCode == 0 && e.scanCode == 0);
        ASSERT_GE(name.size(), 3u);
        EXPECT_EQ(name.front(), '{');
        EXPECT_EQ(name.back(), '}');
        // Checks what stands between the braces. Lower-case letters and spaces are not allowed, so
        // a token has to be in upper case and without spaces before it can match.
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            char c = name[i];
            bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == ':';
            EXPECT_TRUE(allowed) << "character " << c << " in " << name;
        }
        // A zero scan code marks the Fn keys, and their charCode must follow from the row: row 40
        // gives 1 and row 49 gives 10. Moving this block breaks that relation.
        if (e.scanCode == 0) {
            ++chainRows;
            EXPECT_TRUE(r >= 40 && r <= 49) << name;
            EXPECT_EQ(e.charCode, r - 39);
        }
        // Pairs such as 83 7E and 83 FE open and close a modifier bracket in a macro file, so a
        // key must not look like one. {BACKSP} is 08 0E: it shares a first byte with a bracket,
        // and the second byte keeps it apart.
        bool bracketByte = e.charCode == 0x83 || e.charCode == 0x04 || e.charCode == 0x08;
        bool bracketSecond = e.scanCode == 0x7E || e.scanCode == 0xFE;
        EXPECT_FALSE(bracketByte && bracketSecond) << name;
        // 77 77 is the chain mark, so it cannot stand for a key either.
        EXPECT_FALSE(e.charCode == 0x77 && e.scanCode == 0x77) << name;
    }
    EXPECT_EQ(chainRows, 10);
}

// Takes each row's own name and pair back to its row number through both the index and the scan. A
// duplicate earlier in the table would give the wrong row here.
TEST(FindKey, EveryRowIsFoundByItsNameAndByItsPair)
{
    for (int r = 0; r < 180; ++r) {
        const KeyNameEntry& e = key_name_table[r];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(find_key_by_name(e.name), r);
        EXPECT_EQ(scan_key_by_name(e.name), r);
        EXPECT_EQ(find_key_by_pair(e.charCode, e.scanCode), r);
        EXPECT_EQ(scan_key_by_pair(e.charCode, e.scanCode), r);
    }
}

TEST(FindKey, NamesLookedUpExactly)
{
    // A token must match in full, braces and case included: {enter}, {ENTER and {ENTERX} all miss.
    // The empty text equals the end marker's name and must still give KEY_NOT_FOUND, not row 180.
    struct Case {
        const char* label;
        const char* token;
        int row;
    };
    // ORDER: key rows (the row numbers)
    const Case cases[] = {
        {"first row", "{F1}", 0},
        {"last named row", "{ALT+MENU}", 179},
        {"chain row", "{FN+F10}", 49},
        {"bare Alt is not a row", "{ALT}", KEY_NOT_FOUND},
        {"bare Shift is not a row", "{SHIFT}", KEY_NOT_FOUND},
        {"bare Ctrl is not a row", "{CTRL}", KEY_NOT_FOUND},
        {"lower case is never found", "{enter}", KEY_NOT_FOUND},
        {"mixed case is never found", "{Shift+F1}", KEY_NOT_FOUND},
        {"the empty text is the end marker, not a row", "", KEY_NOT_FOUND},
        {"no closing brace", "{ENTER", KEY_NOT_FOUND},
        {"no opening brace", "ENTER}", KEY_NOT_FOUND},
        {"no braces", "ENTER", KEY_NOT_FOUND},
        {"a longer name", "{ENTERX}", KEY_NOT_FOUND},
        {"a space inside", "{LAPLINK RA}", KEY_NOT_FOUND},
        {"spaces dropped", "{LAPLINKRA}", 169},
        {"colon in a name", "{CC:MAIL}", 174},
        {"digits only", "{123}", 158},
        {"function key 11", "{F11}", KEY_NOT_FOUND},
        {"Fn+F0", "{FN+F0}", KEY_NOT_FOUND},
        {"unknown name", "{HELP}", KEY_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both lookups are held to the row written in the table, so the two cannot pass by sharing
        // the same mistake.
        EXPECT_EQ(find_key_by_name(c.token), c.row);
        EXPECT_EQ(scan_key_by_name(c.token), c.row);
    }
}

TEST(FindKey, PairsLookedUpExactly)
{
    // Both bytes have to match. 0D is Enter with scan code 1C but Ctrl+M with 32, and 08 is
    // Backspace with 0E but Ctrl+H with 23. Bracket and chain pairs, which a macro file also
    // holds, are no keys.
    struct Case {
        const char* label;
        unsigned char first;
        unsigned char second;
        int row;
    };
    // ORDER: key rows (the row numbers)
    const Case cases[] = {
        {"00 00 stops at the end marker", 0x00, 0x00, KEY_NOT_FOUND},
        {"01 00 is Fn+F1", 0x01, 0x00, 40},
        {"0A 00 is Fn+F10", 0x0A, 0x00, 49},
        {"0B 00 is no key", 0x0B, 0x00, KEY_NOT_FOUND},
        {"Tab", 0x09, 0x0F, 138},
        {"Ctrl+I differs from Tab in one byte", 0x09, 0x17, 58},
        {"Enter", 0x0D, 0x1C, 142},
        {"Ctrl+M", 0x0D, 0x32, 62},
        {"Ctrl+Enter", 0x0A, 0x1C, 143},
        {"Ctrl+J", 0x0A, 0x24, 59},
        {"Backspace", 0x08, 0x0E, 136},
        {"Ctrl+H", 0x08, 0x23, 57},
        {"Ctrl+A", 0x01, 0x1E, 50},
        {"Shift+Space is the pair of a typed space", 0x20, 0x39, 152},
        {"Alt+Q", 0x00, 0x10, 92},
        {"Shift bracket open is no key", 0x83, 0x7E, KEY_NOT_FOUND},
        {"Alt bracket close is no key", 0x08, 0xFE, KEY_NOT_FOUND},
        {"chain mark is no key", 0x77, 0x77, KEY_NOT_FOUND},
        {"the letter a is no named key", 0x61, 0x1E, KEY_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(find_key_by_pair(c.first, c.second), c.row);
        EXPECT_EQ(scan_key_by_pair(c.first, c.second), c.row);
    }
}

// Tries all 65536 pairs with the plain scan as the reference, which also covers pairs that no one
// thought to list.
TEST(FindKey, IndexAgreesWithRowOrderScanForEveryPair)
{
    int found = 0;
    // The counters are int because an unsigned char can never reach 256 and the loop would not
    // end.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            unsigned char first = static_cast<unsigned char>(a);
            unsigned char second = static_cast<unsigned char>(b);
            int row = scan_key_by_pair(first, second);
            // An assertion and not an expectation, so a broken index stops at its first wrong pair
            // instead of reporting thousands.
            ASSERT_EQ(find_key_by_pair(first, second), row) << a << " " << b;
            if (row != KEY_NOT_FOUND)
                ++found;
        }
    }
    // Agreement alone would also hold if both lookups found nothing; the count shows that each
    // named pair was met exactly once.
    EXPECT_EQ(found, 180);
}

// The possible names cannot all be tried as the pairs can, so the test takes those closest to a
// match, where an index that compares too little would go wrong.
TEST(FindKey, IndexAgreesWithRowOrderScanForNearMisses)
{
    // Every name changed in one place: cut short, lengthened, one byte altered, lower-cased.
    for (std::size_t r = 0; r < 180; ++r) {
        const std::string name = key_name_table[r].name;
        // One brace lost or added at either end: {F1} gives {F1, {F1}}, {{F1} and F1}.
        std::vector<std::string> variants = {name.substr(0, name.size() - 1), name + "}",
                                             "{" + name, name.substr(1)};
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            std::string changed = name;
            // Flipping this bit turns a letter into lower case and a digit, plus sign or colon
            // into a control character. None of the characters allowed in a name becomes a NUL, so
            // the changed name keeps its length when passed as a C string.
            changed[i] = static_cast<char>(changed[i] ^ 0x20);
            variants.push_back(changed);
        }
        for (const std::string& v : variants) {
            SCOPED_TRACE(v);
            int row = scan_key_by_name(v.c_str());
            EXPECT_EQ(find_key_by_name(v.c_str()), row);
            // A variant may happen to be the name of another key; a hit is accepted only if the
            // row found holds exactly that text.
            if (row != KEY_NOT_FOUND) {
                EXPECT_EQ(std::string(key_name_table[row].name), v);
            }
        }
    }
}

}  // namespace
