// The key-name rows in their fixed order, the two row-order searches and their index.
#include "key_names.h"

#include <cstdint>
#include <cstring>

// ORDER: key rows (tests/key_names_test.cpp and the key list of kastrel(5) follow them)
// clang-format off
constexpr KeyNameEntry key_name_table[KEY_NAME_TABLE_ROWS] = {
    /*   0 */ {"{F1}",          0x00, 0x3B},
    /*   1 */ {"{F2}",          0x00, 0x3C},
    /*   2 */ {"{F3}",          0x00, 0x3D},
    /*   3 */ {"{F4}",          0x00, 0x3E},
    /*   4 */ {"{F5}",          0x00, 0x3F},
    /*   5 */ {"{F6}",          0x00, 0x40},
    /*   6 */ {"{F7}",          0x00, 0x41},
    /*   7 */ {"{F8}",          0x00, 0x42},
    /*   8 */ {"{F9}",          0x00, 0x43},
    /*   9 */ {"{F10}",         0x00, 0x44},
    /*  10 */ {"{SHIFT+F1}",    0x00, 0x54},
    /*  11 */ {"{SHIFT+F2}",    0x00, 0x55},
    /*  12 */ {"{SHIFT+F3}",    0x00, 0x56},
    /*  13 */ {"{SHIFT+F4}",    0x00, 0x57},
    /*  14 */ {"{SHIFT+F5}",    0x00, 0x58},
    /*  15 */ {"{SHIFT+F6}",    0x00, 0x59},
    /*  16 */ {"{SHIFT+F7}",    0x00, 0x5A},
    /*  17 */ {"{SHIFT+F8}",    0x00, 0x5B},
    /*  18 */ {"{SHIFT+F9}",    0x00, 0x5C},
    /*  19 */ {"{SHIFT+F10}",   0x00, 0x5D},
    /*  20 */ {"{CTRL+F1}",     0x00, 0x5E},
    /*  21 */ {"{CTRL+F2}",     0x00, 0x5F},
    /*  22 */ {"{CTRL+F3}",     0x00, 0x60},
    /*  23 */ {"{CTRL+F4}",     0x00, 0x61},
    /*  24 */ {"{CTRL+F5}",     0x00, 0x62},
    /*  25 */ {"{CTRL+F6}",     0x00, 0x63},
    /*  26 */ {"{CTRL+F7}",     0x00, 0x64},
    /*  27 */ {"{CTRL+F8}",     0x00, 0x65},
    /*  28 */ {"{CTRL+F9}",     0x00, 0x66},
    /*  29 */ {"{CTRL+F10}",    0x00, 0x67},
    /*  30 */ {"{ALT+F1}",      0x00, 0x68},
    /*  31 */ {"{ALT+F2}",      0x00, 0x69},
    /*  32 */ {"{ALT+F3}",      0x00, 0x6A},
    /*  33 */ {"{ALT+F4}",      0x00, 0x6B},
    /*  34 */ {"{ALT+F5}",      0x00, 0x6C},
    /*  35 */ {"{ALT+F6}",      0x00, 0x6D},
    /*  36 */ {"{ALT+F7}",      0x00, 0x6E},
    /*  37 */ {"{ALT+F8}",      0x00, 0x6F},
    /*  38 */ {"{ALT+F9}",      0x00, 0x70},
    /*  39 */ {"{ALT+F10}",     0x00, 0x71},
    /*  40 */ {"{FN+F1}",       0x01, 0x00},
    /*  41 */ {"{FN+F2}",       0x02, 0x00},
    /*  42 */ {"{FN+F3}",       0x03, 0x00},
    /*  43 */ {"{FN+F4}",       0x04, 0x00},
    /*  44 */ {"{FN+F5}",       0x05, 0x00},
    /*  45 */ {"{FN+F6}",       0x06, 0x00},
    /*  46 */ {"{FN+F7}",       0x07, 0x00},
    /*  47 */ {"{FN+F8}",       0x08, 0x00},
    /*  48 */ {"{FN+F9}",       0x09, 0x00},
    /*  49 */ {"{FN+F10}",      0x0A, 0x00},
    /*  50 */ {"{CTRL+A}",      0x01, 0x1E},
    /*  51 */ {"{CTRL+B}",      0x02, 0x30},
    /*  52 */ {"{CTRL+C}",      0x03, 0x2E},
    /*  53 */ {"{CTRL+D}",      0x04, 0x20},
    /*  54 */ {"{CTRL+E}",      0x05, 0x12},
    /*  55 */ {"{CTRL+F}",      0x06, 0x21},
    /*  56 */ {"{CTRL+G}",      0x07, 0x22},
    /*  57 */ {"{CTRL+H}",      0x08, 0x23},
    /*  58 */ {"{CTRL+I}",      0x09, 0x17},
    /*  59 */ {"{CTRL+J}",      0x0A, 0x24},
    /*  60 */ {"{CTRL+K}",      0x0B, 0x25},
    /*  61 */ {"{CTRL+L}",      0x0C, 0x26},
    /*  62 */ {"{CTRL+M}",      0x0D, 0x32},
    /*  63 */ {"{CTRL+N}",      0x0E, 0x31},
    /*  64 */ {"{CTRL+O}",      0x0F, 0x18},
    /*  65 */ {"{CTRL+P}",      0x10, 0x19},
    /*  66 */ {"{CTRL+Q}",      0x11, 0x10},
    /*  67 */ {"{CTRL+R}",      0x12, 0x13},
    /*  68 */ {"{CTRL+S}",      0x13, 0x1F},
    /*  69 */ {"{CTRL+T}",      0x14, 0x14},
    /*  70 */ {"{CTRL+U}",      0x15, 0x16},
    /*  71 */ {"{CTRL+V}",      0x16, 0x2F},
    /*  72 */ {"{CTRL+W}",      0x17, 0x11},
    /*  73 */ {"{CTRL+X}",      0x18, 0x2D},
    /*  74 */ {"{CTRL+Y}",      0x19, 0x15},
    /*  75 */ {"{CTRL+Z}",      0x1A, 0x2C},
    /*  76 */ {"{ALT+A}",       0x00, 0x1E},
    /*  77 */ {"{ALT+B}",       0x00, 0x30},
    /*  78 */ {"{ALT+C}",       0x00, 0x2E},
    /*  79 */ {"{ALT+D}",       0x00, 0x20},
    /*  80 */ {"{ALT+E}",       0x00, 0x12},
    /*  81 */ {"{ALT+F}",       0x00, 0x21},
    /*  82 */ {"{ALT+G}",       0x00, 0x22},
    /*  83 */ {"{ALT+H}",       0x00, 0x23},
    /*  84 */ {"{ALT+I}",       0x00, 0x17},
    /*  85 */ {"{ALT+J}",       0x00, 0x24},
    /*  86 */ {"{ALT+K}",       0x00, 0x25},
    /*  87 */ {"{ALT+L}",       0x00, 0x26},
    /*  88 */ {"{ALT+M}",       0x00, 0x32},
    /*  89 */ {"{ALT+N}",       0x00, 0x31},
    /*  90 */ {"{ALT+O}",       0x00, 0x18},
    /*  91 */ {"{ALT+P}",       0x00, 0x19},
    /*  92 */ {"{ALT+Q}",       0x00, 0x10},
    /*  93 */ {"{ALT+R}",       0x00, 0x13},
    /*  94 */ {"{ALT+S}",       0x00, 0x1F},
    /*  95 */ {"{ALT+T}",       0x00, 0x14},
    /*  96 */ {"{ALT+U}",       0x00, 0x16},
    /*  97 */ {"{ALT+V}",       0x00, 0x2F},
    /*  98 */ {"{ALT+W}",       0x00, 0x11},
    /*  99 */ {"{ALT+X}",       0x00, 0x2D},
    /* 100 */ {"{ALT+Y}",       0x00, 0x15},
    /* 101 */ {"{ALT+Z}",       0x00, 0x2C},
    /* 102 */ {"{ON}",          0x00, 0xA0},
    /* 103 */ {"{SHIFT+ON}",    0x00, 0xA1},
    /* 104 */ {"{CTRL+ON}",     0x00, 0xA2},
    /* 105 */ {"{ALT+ON}",      0x00, 0xA3},
    /* 106 */ {"{END}",         0x00, 0x4F},
    /* 107 */ {"{SHIFT+END}",   0x31, 0x4F},
    /* 108 */ {"{CTRL+END}",    0x00, 0x75},
    /* 109 */ {"{HOME}",        0x00, 0x47},
    /* 110 */ {"{SHIFT+HOME}",  0x37, 0x47},
    /* 111 */ {"{CTRL+HOME}",   0x00, 0x77},
    /* 112 */ {"{PGUP}",        0x00, 0x49},
    /* 113 */ {"{SHIFT+PGUP}",  0x39, 0x49},
    /* 114 */ {"{CTRL+PGUP}",   0x00, 0x84},
    /* 115 */ {"{PGDN}",        0x00, 0x51},
    /* 116 */ {"{SHIFT+PGDN}",  0x33, 0x51},
    /* 117 */ {"{CTRL+PGDN}",   0x00, 0x76},
    /* 118 */ {"{UP}",          0x00, 0x48},
    /* 119 */ {"{SHIFT+UP}",    0x38, 0x48},
    /* 120 */ {"{CTRL+UP}",     0x00, 0x8D},
    /* 121 */ {"{LEFT}",        0x00, 0x4B},
    /* 122 */ {"{SHIFT+LEFT}",  0x34, 0x4B},
    /* 123 */ {"{CTRL+LEFT}",   0x00, 0x73},
    /* 124 */ {"{RIGHT}",       0x00, 0x4D},
    /* 125 */ {"{SHIFT+RIGHT}", 0x36, 0x4D},
    /* 126 */ {"{CTRL+RIGHT}",  0x00, 0x74},
    /* 127 */ {"{DOWN}",        0x00, 0x50},
    /* 128 */ {"{SHIFT+DOWN}",  0x32, 0x50},
    /* 129 */ {"{CTRL+DOWN}",   0x00, 0x91},
    /* 130 */ {"{INS}",         0x00, 0x52},
    /* 131 */ {"{SHIFT+INS}",   0x30, 0x52},
    /* 132 */ {"{CTRL+INS}",    0x00, 0x92},
    /* 133 */ {"{DEL}",         0x00, 0x53},
    /* 134 */ {"{SHIFT+DEL}",   0x2E, 0x53},
    /* 135 */ {"{CTRL+DEL}",    0x00, 0x93},
    /* 136 */ {"{BACKSP}",      0x08, 0x0E},
    /* 137 */ {"{CTRL+BACKSP}", 0x7F, 0x0E},
    /* 138 */ {"{TAB}",         0x09, 0x0F},
    /* 139 */ {"{SHIFT+TAB}",   0x00, 0x0F},
    /* 140 */ {"{CTRL+TAB}",    0x00, 0x94},
    /* 141 */ {"{ALT+TAB}",     0x00, 0xA5},
    /* 142 */ {"{ENTER}",       0x0D, 0x1C},
    /* 143 */ {"{CTRL+ENTER}",  0x0A, 0x1C},
    /* 144 */ {"{ALT+ENTER}",   0x00, 0x1C},
    /* 145 */ {"{ESC}",         0x1B, 0x01},
    /* 146 */ {"{ZOOM}",        0x00, 0xD0},
    /* 147 */ {"{DATE}",        0x00, 0xD1},
    /* 148 */ {"{TIME}",        0x00, 0xD2},
    /* 149 */ {"{CUT}",         0x00, 0xD4},
    /* 150 */ {"{COPY}",        0x00, 0xD5},
    /* 151 */ {"{PASTE}",       0x00, 0xD6},
    /* 152 */ {"{SHIFT+SPACE}", 0x20, 0x39},
    /* 153 */ {"{FILER}",       0x00, 0xA8},
    /* 154 */ {"{APPT}",        0x00, 0xB0},
    /* 155 */ {"{PHONE}",       0x00, 0xB4},
    /* 156 */ {"{MEMO}",        0x00, 0xB8},
    /* 157 */ {"{QUICKEN}",     0x00, 0xAC},
    /* 158 */ {"{123}",         0x00, 0xBC},
    /* 159 */ {"{CALC}",        0x00, 0xC0},
    /* 160 */ {"{MORE}",        0x00, 0xA4},
    /* 161 */ {"{SETUP}",       0x00, 0xAE},
    /* 162 */ {"{STOPWATCH}",   0x00, 0xB6},
    /* 163 */ {"{DATABASE}",    0x00, 0xBA},
    /* 164 */ {"{NOTETAKER}",   0x00, 0xBE},
    /* 165 */ {"{COMM}",        0x00, 0xB2},
    /* 166 */ {"{DOS}",         0x00, 0xC2},
    /* 167 */ {"{WORLDTIME}",   0x00, 0xC6},
    /* 168 */ {"{MACROS}",      0x00, 0xAA},
    /* 169 */ {"{LAPLINKRA}",   0x00, 0xAB},
    /* 170 */ {"{ALT+APPT}",    0x00, 0xB3},
    /* 171 */ {"{ALT+PHONE}",   0x00, 0xB7},
    /* 172 */ {"{ALT+MEMO}",    0x00, 0xBB},
    /* 173 */ {"{ALT+QUICKEN}", 0x00, 0xAF},
    /* 174 */ {"{CC:MAIL}",     0x00, 0xBF},
    /* 175 */ {"{ALT+CALC}",    0x00, 0xC3},
    /* 176 */ {"{ALT+MORE}",    0x00, 0xA7},
    /* 177 */ {"{MENU}",        0x00, 0xC8},
    /* 178 */ {"{CTRL+MENU}",   0x00, 0xCA},
    /* 179 */ {"{ALT+MENU}",    0x00, 0xCB},
    /* 180 */ {"",               0x00, 0x00},  // end marker: both searches stop here
    /* 181 */ {nullptr,          0x00, 0x00},
    /* 182 */ {nullptr,          0x00, 0x00},
    /* 183 */ {nullptr,          0x00, 0x00},
    /* 184 */ {nullptr,          0x00, 0x00},
    /* 185 */ {nullptr,          0x00, 0x00},
    /* 186 */ {nullptr,          0x00, 0x00},
    /* 187 */ {nullptr,          0x00, 0x00},
    /* 188 */ {nullptr,          0x00, 0x00},
    /* 189 */ {nullptr,          0x00, 0x00},
    /* 190 */ {nullptr,          0x00, 0x00},
    /* 191 */ {nullptr,          0x00, 0x00},
    /* 192 */ {nullptr,          0x00, 0x00},
    /* 193 */ {nullptr,          0x00, 0x00},
    /* 194 */ {nullptr,          0x00, 0x00},
    /* 195 */ {nullptr,          0x00, 0x00},
    /* 196 */ {nullptr,          0x00, 0x00},
    /* 197 */ {nullptr,          0x00, 0x00},
    /* 198 */ {nullptr,          0x00, 0x00},
    /* 199 */ {nullptr,          0x00, 0x00},
};
// clang-format on

namespace {

// Pairs a name exactly as key_name_table spells it with the spelling to show for it. The first
// field is only compared and the second is copied as it stands, so the two may differ in length,
// as {LAPLINKRA} and {LapLink RA} do.
struct FixedForm {
    const char* tableName;
    const char* written;
};

// Names whose written form the generic case folding would not give.
// clang-format off
constexpr FixedForm fixed_forms[] = {
    {"{PGUP}",        "{PgUp}"},
    {"{SHIFT+PGUP}",  "{Shift+PgUp}"},
    {"{CTRL+PGUP}",   "{Ctrl+PgUp}"},
    {"{PGDN}",        "{PgDn}"},
    {"{SHIFT+PGDN}",  "{Shift+PgDn}"},
    {"{CTRL+PGDN}",   "{Ctrl+PgDn}"},
    {"{BACKSP}",      "{BackSp}"},
    {"{CTRL+BACKSP}", "{Ctrl+BackSp}"},
    {"{NOTETAKER}",   "{NoteTaker}"},
    {"{DOS}",         "{DOS}"},
    {"{WORLDTIME}",   "{WorldTime}"},
    {"{LAPLINKRA}",   "{LapLink RA}"},
    {"{CC:MAIL}",     "{cc:Mail}"},
};
// clang-format on

constexpr bool same_text(const char* a, const char* b)
{
    // The loop ends at the first difference or at the end of a, so neither string is read past its
    // terminator. The last compare is true only if both ended together: {ALT+F1} against {ALT+F10}
    // stops at '}' and '0' and gives false.
    std::size_t i = 0;
    while (a[i] != '\0' && a[i] == b[i])
        ++i;
    return a[i] == b[i];
}

// Gives one table name in mixed case. The fixed forms are tried first, because the folding below
// would turn {DOS} into {Dos} and {PGUP} into {Pgup}; a name found there is copied and never
// folded.
constexpr WrittenName written_form(const char* tableName)
{
    WrittenName form{};
    for (const FixedForm& fixed : fixed_forms) {
        if (same_text(tableName, fixed.tableName)) {
            while (fixed.written[form.length] != '\0') {
                form.text[form.length] = fixed.written[form.length];
                ++form.length;
            }
            return form;
        }
    }
    for (std::size_t i = 0; tableName[i] != '\0'; ++i) {
        char c = tableName[i];
        // Index 0 is the brace and index 1 the first letter, which stays a capital, as does a
        // letter right after '+'. So {SHIFT+END} becomes {Shift+End} and {CTRL+A} becomes
        // {Ctrl+A}; digits and signs pass unchanged.
        if (i >= 2 && tableName[i - 1] != '+' && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
        form.text[form.length++] = c;
    }
    return form;
}

// Row n here belongs to row n of key_name_table, so a row number from one of the searches can be
// used in both. The loop must cover named rows only, since written_form reads through the name
// pointer without a null test.
constexpr WrittenNames build_written_names()
{
    WrittenNames names{};
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row)
        names.row[row] = written_form(key_name_table[row].name);
    return names;
}

}  // namespace

// Worked out at compile time, so a written form too long for its text array stops the build
// instead of overrunning at run time.
constexpr WrittenNames written_key_names = build_written_names();

// Walks the rows in order and compares whole names, case included, so {f1} does not find {F1}.
// This is the plain counterpart of find_key_by_name, which reaches the same row through the hash
// index.
int scan_key_by_name(const char* token)
{
    for (std::size_t row = 0; row < KEY_NAME_TABLE_ROWS; ++row) {
        const char* name = key_name_table[row].name;
        // The null test has to come first, because the filler rows have no string whose first
        // character could be read.
        if (name == nullptr || name[0] == '\0')
            return KEY_NOT_FOUND;
        if (std::strcmp(name, token) == 0)
            return static_cast<int>(row);
    }
    return KEY_NOT_FOUND;
}

// Both bytes must match, since neither is unique alone: {CTRL+H} and {BACKSP} share character code
// 0x08 and differ only in scan codes 0x23 and 0x0E.
int scan_key_by_pair(unsigned char charCode, unsigned char scanCode)
{
    for (std::size_t row = 0; row < KEY_NAME_TABLE_ROWS; ++row) {
        const KeyNameEntry& entry = key_name_table[row];
        // Tested before the match, so a search for the pair 0, 0 ends as not found rather than
        // returning the number of the end marker row.
        if (entry.charCode == 0 && entry.scanCode == 0)
            return KEY_NOT_FOUND;
        if (entry.charCode == charCode && entry.scanCode == scanCode)
            return static_cast<int>(row);
    }
    return KEY_NOT_FOUND;
}

namespace {

// An open-addressing hash index of the names of the named rows, built at compile time. Names
// are unique among the named rows, so a probe finds the same row as the row-order scan.
constexpr std::size_t INDEX_SLOTS = 1024;  // power of two, under a fifth full
// Zero cannot mark an empty slot because row 0 is a real key. The named rows end at 179, so 0xFF
// is free; a table that grew to row 255 would need a wider slot type.
constexpr unsigned char NO_ROW = 0xFF;

// Maps a slot to a row number, or to NO_ROW when empty. It holds no key, so a reader of this index
// must compare with the table row before accepting a hit.
struct RowIndex {
    unsigned char row[INDEX_SLOTS];
};

// Counts characters before the terminator in a form that can run in a constant expression, which
// the length check of the table needs.
constexpr std::size_t text_length(const char* text)
{
    std::size_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

// Eight bytes as one number, the first byte lowest, on every machine.
constexpr std::uint64_t word_at(const unsigned char* b)
{
    // Each byte is widened before its shift, since a plain int could not be shifted by 32 or more.
    // The name {F1}, bytes 7B 46 31 7D, gives 0x7D31467B.
    return std::uint64_t(b[0]) | std::uint64_t(b[1]) << 8 | std::uint64_t(b[2]) << 16 |
           std::uint64_t(b[3]) << 24 | std::uint64_t(b[4]) << 32 | std::uint64_t(b[5]) << 40 |
           std::uint64_t(b[6]) << 48 | std::uint64_t(b[7]) << 56;
}

// Names as two words each, zero bytes after the name, so that a comparison is two compares;
// and every bit but those of 0x20 in their letters, so that a name as written, in any case,
// compares in two steps as well.
struct PaddedName {
    // The name's bytes, the first eight in word[0] and the rest in word[1].
    std::uint64_t word[2];
    // The bits that must agree in a comparison that ignores case: 0xDF over a letter, 0xFF over
    // other bytes. Padding is also 0xFF, so a token that goes on after the closing brace does not
    // match.
    std::uint64_t kept[2];
};
struct PaddedNames {
    PaddedName row[KEY_NAME_COUNT];
};

// Prepares each named row for comparison by words. A name longer than the padded array would write
// outside it, which is an error in a constant expression, so the build would fail.
constexpr PaddedNames build_padded_names()
{
    PaddedNames padded{};
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        unsigned char bytes[KEY_NAME_PADDED] = {};
        unsigned char kept[KEY_NAME_PADDED] = {};
        // Starts with every bit significant; the loop below relaxes only the letters. For {F1} the
        // mask begins FF DF FF FF and stays FF to the end.
        for (unsigned char& k : kept)
            k = 0xFF;
        const char* name = key_name_table[row].name;
        for (std::size_t i = 0; name[i] != '\0'; ++i) {
            bytes[i] = static_cast<unsigned char>(name[i]);
            if (name[i] >= 'A' && name[i] <= 'Z')
                kept[i] = 0xDF;
        }
        // The second word starts at byte 8, so the padded arrays must hold at least 16 bytes.
        padded.row[row] = {{word_at(bytes), word_at(bytes + 8)},
                           {word_at(kept), word_at(kept + 8)}};
    }
    return padded;
}

// Has to stand before name_index, whose construction hashes these words.
constexpr PaddedNames padded_names = build_padded_names();

// The hash of a name does not depend on the case of its letters: every byte is taken with
// its bit 0x20 set.
constexpr std::size_t hash_words(std::uint64_t first, std::uint64_t second)
{
    // Setting the bit also changes bytes that are not letters, for instance padding 0x00 becomes
    // 0x20. That can only cause extra collisions, which the full comparison in the lookups sorts
    // out.
    constexpr std::uint64_t CASE_BITS = 0x2020202020202020u;
    first |= CASE_BITS;
    second |= CASE_BITS;
    // The factor 3 makes the two words count differently, so exchanging them generally changes the
    // sum. The product wraps at 64 bits and the shift keeps its top 10 bits, a value from 0 to
    // 1023. That is exactly the range of INDEX_SLOTS, and the name lookups start from it without
    // masking, so the shift and the slot count must change together.
    return static_cast<std::size_t>(((first + second * 3) * 0xBF58476D1CE4E5B9u) >> 54);
}

constexpr RowIndex build_name_index()
{
    RowIndex index{};
    for (std::size_t i = 0; i < INDEX_SLOTS; ++i)
        index.row[i] = NO_ROW;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        std::size_t slot =
            hash_words(padded_names.row[row].word[0], padded_names.row[row].word[1]) &
            (INDEX_SLOTS - 1);
        while (index.row[slot] != NO_ROW)
            slot = (slot + 1) & (INDEX_SLOTS - 1);
        index.row[slot] = static_cast<unsigned char>(row);
    }
    return index;
}

constexpr RowIndex name_index = build_name_index();

// The longest walk a probe for a named row takes in the index, so that the hash stays good.
constexpr std::size_t longest_probe(const RowIndex& index)
{
    std::size_t longest = 0;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        std::size_t slot =
            hash_words(padded_names.row[row].word[0], padded_names.row[row].word[1]) &
            (INDEX_SLOTS - 1);
        std::size_t steps = 1;
        while (index.row[slot] != row) {
            slot = (slot + 1) & (INDEX_SLOTS - 1);
            ++steps;
        }
        longest = steps > longest ? steps : longest;
    }
    return longest;
}

static_assert(longest_probe(name_index) <= 3, "names spread over the index");

// Measures the table itself, so that the constant used by find_key_by_name cannot drift away from
// the names.
constexpr std::size_t longest_name()
{
    std::size_t longest = 0;
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        std::size_t n = text_length(key_name_table[row].name);
        longest = n > longest ? n : longest;
    }
    return longest;
}

// Equality matters in both directions: a constant too small would make find_key_by_name refuse
// real names, and one too large would let its copy accept more than any name needs. {CTRL+BACKSP}
// is among the longest, with 13 characters.
static_assert(longest_name() == LONGEST_KEY_NAME, "the longest name of the table");

// The bracket of a name follows from its first four characters alone.
constexpr Modifier modifier_of_name(const char* name)
{
    // The tests stop at the first character that differs, so a short name is not read past its
    // terminator.
    auto starts = [name](const char* prefix) {
        return name[0] == prefix[0] && name[1] == prefix[1] && name[2] == prefix[2] &&
               name[3] == prefix[3];
    };
    // Four characters are enough because no unmodified name shares them: {CALC} and {CUT} part
    // from {CTRL at the third character. {FN+F1} matches none and counts as having no modifier.
    return starts("{SHI")   ? MODIFIER_SHIFT
           : starts("{CTR") ? MODIFIER_CTRL
           : starts("{ALT") ? MODIFIER_ALT
                            : MODIFIER_NONE;
}

constexpr KeyStrokes build_strokes()
{
    KeyStrokes strokes{};
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const KeyNameEntry& entry = key_name_table[row];
        KeyStroke& stroke = strokes.row[row];
        stroke.modifier = modifier_of_name(entry.name);
        stroke.mergesAfter = stroke.modifier == MODIFIER_NONE
                                 ? NO_MERGE
                                 : static_cast<unsigned char>(stroke.modifier);
        const unsigned char modByte = modifier_byte(stroke.modifier);
        if (entry.scanCode == 0) {  // a chain call
            const unsigned char record[4] = {CHAIN_MARK, CHAIN_MARK, entry.charCode, CHAIN_END};
            for (std::size_t i = 0; i < 4; ++i)
                stroke.bytes[i] = record[i];
            stroke.count = 4;
            continue;
        }
        if (stroke.modifier == MODIFIER_NONE) {
            stroke.bytes[0] = entry.charCode;
            stroke.bytes[1] = entry.scanCode;
            stroke.count = 2;
            continue;
        }
        const unsigned char bracket[6] = {modByte,        BRACKET_OPEN, entry.charCode,
                                          entry.scanCode, modByte,      BRACKET_CLOSE};
        for (std::size_t i = 0; i < 6; ++i)
            stroke.bytes[i] = bracket[i];
        for (std::size_t i = 0; i < 4; ++i)
            stroke.merged[i] = bracket[2 + i];
        stroke.count = 6;
    }
    return strokes;
}

}  // namespace

// Indexed by the same row numbers as key_name_table, so one lookup result leads straight to the
// stroke.
constexpr KeyStrokes key_name_strokes = build_strokes();

namespace {

// The name index with each row's padded name in its slot, so that a probe reads one place. An
// empty slot has the name 0, which no token is: a token begins with '{'.
struct NameSlot {
    // Carries the masks along with the words, so the exact search and the one that ignores case
    // can share a single table.
    PaddedName name;
    // An int and not a byte, so that an empty slot can hold KEY_NOT_FOUND itself and the searches
    // can return the field directly.
    int row;
};
struct NameSlots {
    NameSlot slot[INDEX_SLOTS];
};

// Copies name_index slot for slot, without hashing again, so the probe paths and the limit of
// three steps checked above hold for this table too.
constexpr NameSlots build_name_slots()
{
    NameSlots slots{};
    for (std::size_t i = 0; i < INDEX_SLOTS; ++i) {
        const unsigned char row = name_index.row[i];
        // An empty slot needs masks of all ones. With zero masks the comparison in
        // find_key_as_written would drop every bit, and any token reaching the slot would appear
        // to match it.
        if (row == NO_ROW)
            slots.slot[i] = {{{0, 0}, {~std::uint64_t(0), ~std::uint64_t(0)}}, KEY_NOT_FOUND};
        else
            slots.slot[i] = {padded_names.row[row], row};
    }
    return slots;
}

constexpr NameSlots name_slots = build_name_slots();

}  // namespace

// Exact search, case included. A token in the wrong case hashes to the same slot as the real name,
// but its words differ, so the walk goes on to an empty slot and reports KEY_NOT_FOUND.
int find_key_by_words(std::uint64_t first, std::uint64_t second)
{
    // The start needs no mask because hash_words stays below INDEX_SLOTS; only the step can pass
    // the end and must wrap.
    for (std::size_t slot = hash_words(first, second);; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
        const NameSlot& at = name_slots.slot[slot];
        if (at.name.word[0] == first && at.name.word[1] == second)
            return at.row;
        // An empty slot ends the search, since build_index would have used it for the name if the
        // name were in the table. Two zero words match such a slot in the test above and get
        // KEY_NOT_FOUND from its row.
        if (at.name.word[0] == 0)
            return KEY_NOT_FOUND;
    }
}

// Finds a name whatever the case of its letters, and can start at the same slot as the exact
// search because the hash ignores case too.
int find_key_as_written(std::uint64_t first, std::uint64_t second)
{
    for (std::size_t slot = hash_words(first, second);; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
        const NameSlot& at = name_slots.slot[slot];
        // XOR leaves the bits that differ and the mask drops bit 0x20 where the table has a
        // letter. For {f1}, 0x66 ^ 0x46 is 0x20, and with 0xDF that gives 0, a match. A difference
        // in a digit, sign or padding byte remains and rejects the slot.
        if (((first ^ at.name.word[0]) & at.name.kept[0]) == 0 &&
            ((second ^ at.name.word[1]) & at.name.kept[1]) == 0)
            return at.row;
        if (at.name.word[0] == 0)
            return KEY_NOT_FOUND;
    }
}

// Reads 16 bytes whatever the length of the name, so the caller must provide them all, with zeros
// after the name. Reading by bytes also means that the pointer needs no alignment.
void padded_name_words(const unsigned char* name, std::uint64_t& first, std::uint64_t& second)
{
    first = word_at(name);
    second = word_at(name + 8);
}

// Needs the same 16 zero-padded bytes as padded_name_words, and matches case exactly.
int find_key_by_padded_name(const unsigned char* name)
{
    return find_key_by_words(word_at(name), word_at(name + 8));
}

// Entry for an ordinary terminated string: it checks the length, pads a copy and passes it to the
// word search.
int find_key_by_name(const char* token)
{
    std::size_t length = std::strlen(token);
    // This must come before the copy, as the upper limit keeps a long token from running over the
    // padded array. Below 3 there is no room for two braces and a character between them.
    if (length < 3 || length > LONGEST_KEY_NAME)
        return KEY_NOT_FOUND;
    // The zeros matter, since the search compares all 16 bytes and leftovers after the name would
    // make a valid token fail.
    unsigned char padded[KEY_NAME_PADDED] = {};
    std::memcpy(padded, token, length);
    return find_key_by_padded_name(padded);
}

// Every pair's row, the first in row order that has it; a named row never has the pair 00 00 of
// the end marker, so that pair has none.
constexpr PairRows build_pair_rows()
{
    PairRows rows{};
    for (unsigned char& row : rows.row)
        row = PAIR_HAS_NO_ROW;
    for (std::size_t row = KEY_NAME_COUNT; row-- > 0;) {
        const KeyNameEntry& entry = key_name_table[row];
        if (entry.charCode != 0 || entry.scanCode != 0)
            rows.row[pair_number(entry.charCode, entry.scanCode)] = static_cast<unsigned char>(row);
    }
    return rows;
}

static_assert(KEY_NAME_COUNT < PAIR_HAS_NO_ROW, "every row number fits the pair index");

constexpr PairRows key_rows_by_pair = build_pair_rows();
