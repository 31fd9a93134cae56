// kastrel with a code page: the UTF-8 source converted to the palmtop's bytes before the
// compile, byte for byte; the run-ending messages of the conversion, located in the source as
// read; reports shown in UTF-8; the single-byte reading of 437 and 850; and, for 932, the
// same file as the text converted by iconv and compiled without the option.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "compile.h"
#include "diagnostics.h"
#include "expected_messages.h"
#include "iconv_text.h"
#include "macro_files.h"
#include "pipeline.h"
#include "utf8_source.h"

namespace {

// Characters in UTF-8.
const std::string BOM = "\xEF\xBB\xBF";
// Shown in a report for a lead byte that has lost its second byte, since half a pair has no
// character.
const std::string REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD
const std::string E_ACUTE = "\xC3\xA9";
const std::string U_UMLAUT = "\xC3\xBC";
const std::string POUND = "\xC2\xA3";
// One character with three different bytes: 9D in 437, BE in 850 and 5C, the backslash, in 932.
const std::string YEN = "\xC2\xA5";
const std::string EURO = "\xE2\x82\xAC";
// The second byte is '}', which ends a key name even in the middle of the pair.
const std::string PLUS_MINUS = "\xC2\xB1";     // 81 7D in 932
// The second byte is '{', which has no row and cannot be typed, so the whole character is skipped.
const std::string FULL_PLUS = "\xEF\xBC\x8B";  // 81 7B in 932
// Three bytes in UTF-8 and one in 932, so byte columns and lengths differ between the source and
// the converted text.
const std::string KANA_A = "\xEF\xBD\xB1";     // half-width, B1 in 932
const std::string NICHI = "\xE6\x97\xA5";      // 93 FA in 932
const std::string HON = "\xE6\x9C\xAC";        // 96 7B in 932
const std::string GO = "\xE8\xAA\x9E";         // 8C EA in 932

// The line of accented letters and currency signs, up to its Japanese text.
const std::string LATIN_LINE =
    "{Fn+F1}=\"T\",caf" + E_ACUTE + " " + U_UMLAUT + "ber " + POUND + "5 " + YEN + "100 ";

// "" is no code page.
Compiled compile_in(const std::string& page, const std::string& source, bool locate = false)
{
    CompileOptions options;
    options.codePage = page.empty() ? nullptr : find_code_page(page);
    options.locate = locate;
    // Appears in the printed text when locate is set.
    options.sourceName = "src.txt";
    // Exactly the source's size, so that the sanitizer build sees any read past it.
    const std::vector<unsigned char> bytes = as_bytes(source);
    CompileResult r = compile_source(bytes.data(), bytes.size(), options);
    Compiled c;
    c.printed = r.printed;
    c.file = as_string(r.file);
    c.ok = r.ok;
    return c;
}

// Runs one table row without locations and compares what it prints, whether it succeeds and, if
// so, the whole file built from the row's slots.
void check_compile_in(const std::string& page, const CompileCase& c)
{
    SCOPED_TRACE(c.label);
    const Compiled got = compile_in(page, c.source);
    EXPECT_EQ(describe_difference(c.printed, got.printed), "");
    EXPECT_EQ(got.ok, c.ok);
    // A mismatch in ok is already reported above; comparing files then would add noise, and a
    // failing row has no slots to build one from.
    if (c.ok && got.ok) {
        EXPECT_EQ(describe_difference(expected_file(c.slots), got.file), "");
    }
}

// codePoint is written in capital hex digits without U+, at least four of them: 00E9, but 1F600.
std::string cannot_type(const char* codePoint, int page)
{
    return text_cannot_type(codePoint, page);
}

TEST(CodePageCompile, Page437TypesItsOwnBytes)
{
    const CompileCase cases[] = {
        {"the line of accented letters and currency signs, Japanese left out",
         LATIN_LINE + "{ENTER}",
         "",
         true,
         {{1, "T",
           "63 2E 61 1E 66 21 82 FF 20 39 81 FF 62 30 65 12 72 13 20 39 9C FF 35 06 20 39"
           " 9D FF 31 02 30 0B 30 0B 20 39 0D 1C"}}},
        {"a title with accented letters holds the code-page bytes",
         "{Fn+F1}=\"Gr" + U_UMLAUT + "\xC3\x9F\x65\",",
         "",
         true,
         {{1, "Gr\x81\xE1\x65", ""}}},
        {"box drawing: corners, lines and crossings",
         "{Fn+F1}=\"\",\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82\xE2\x94\x94\xE2\x94\x98"
         "\xE2\x95\xAC\xE2\x95\x90\xE2\x95\x91",
         "",
         true,
         {{1, "", "DA 45 C4 FF BF FF B3 FF C0 0F D9 DA CE 0A CD FF BA F0"}}},
        {"cent, pound, yen and florin",
         "{Fn+F1}=\"\",\xC2\xA2\xC2\xA3\xC2\xA5\xC6\x92",
         "",
         true,
         {{1, "", "9B FF 9C FF 9D FF 9F FF"}}},
        {"alpha, sharp s and micro from the upper half",
         "{Fn+F1}=\"\",\xCE\xB1\xC3\x9F\xC2\xB5",
         "",
         true,
         {{1, "", "E0 07 E1 FF E6 03"}}},
        {"e acute before a key token keeps the brace",
         "{Fn+F1}=\"\",\xC3\xA9{ENTER}",
         "",
         true,
         {{1, "", "82 FF 0D 1C"}}},
        {"C cedilla 0x80 and black square 0xFE begin no double-byte character",
         "{Fn+F1}=\"\",\xC3\x87{TAB}\xE2\x96\xA0{ENTER}",
         "",
         true,
         {{1, "", "80 FF 09 0F FE FF 0D 1C"}}},
        {"0xF0 to 0xF2 have no row: each skipped on its own, shown in UTF-8",
         "{Fn+F1}=\"\",\xE2\x89\xA1\xC2\xB1\xE2\x89\xA5{ENTER}",
         "skipped : \xE2\x89\xA1\nskipped : \xC2\xB1\nskipped : \xE2\x89\xA5\n",
         true,
         {{1, "", "0D 1C"}}},
        {"a key name with e acute: ASCII letters raised, shown in UTF-8",
         "{Fn+F1}=\"\",{caf\xC3\xA9}x",
         "skipped : {CAF\xC3\xA9}\n",
         true,
         {{1, "", "78 2D"}}},
        {"a control character has no row and is shown as it is",
         "{Fn+F1}=\"\",\x01x",
         "skipped : \x01\n",
         true,
         {{1, "", "78 2D"}}},
        {"U+007F is typed", "{Fn+F1}=\"\",\x7F", "", true, {{1, "", "7F 00"}}},
        {"a byte-order mark is skipped",
         BOM + "{Fn+F1}=\"T\",\xC3\xA9",
         "",
         true,
         {{1, "T", "82 FF"}}},
        {"a byte-order mark alone leaves a source without a header",
         BOM,
         TEXT_NOT_ASSIGNED,
         false,
         {}},
        {"a second byte-order mark is a character the page lacks",
         BOM + BOM + "{Fn+F1}=x",
         cannot_type("FEFF", 437),
         false,
         {}},
        {"a byte-order mark later on is a character the page lacks",
         "{Fn+F1}=x" + BOM,
         cannot_type("FEFF", 437),
         false,
         {}},
        {"the euro sign", "{Fn+F1}=\"\"," + EURO, cannot_type("20AC", 437), false, {}},
        {"O with stroke is in 850 only",
         "{Fn+F1}=\"\",\xC3\x98",
         cannot_type("00D8", 437),
         false,
         {}},
        {"Japanese text", "{Fn+F1}=\"\"," + NICHI, cannot_type("65E5", 437), false, {}},
        {"a character past U+FFFF has five digits",
         "{Fn+F1}=\"\",\xF0\x9F\x98\x80",
         cannot_type("1F600", 437),
         false,
         {}},
        {"in a title", "{Fn+F1}=\"\xE2\x82\xAC\",x", cannot_type("20AC", 437), false, {}},
        {"in a comment, which is never typed",
         "; \xE2\x82\xAC\r\n{Fn+F1}=x",
         "",
         true,
         {{1, "", "78 2D"}}},
        {"the first problem ends the run: a character the page lacks",
         "{Fn+F1}=\"\",\xE2\x82\xAC\xC3",
         cannot_type("20AC", 437),
         false,
         {}},
        {"the first problem ends the run: bytes that are not UTF-8",
         "{Fn+F1}=\"\",\xC3\xE2\x82\xAC",
         TEXT_NOT_UTF8,
         false,
         {}},
        {"55 e acute make a 55-byte title",
         "{Fn+F1}=\"" + repeat(E_ACUTE, 55) + "\",",
         "",
         true,
         {{1, repeat("\x82", 55), ""}}},
        {"56 e acute make a title over 55 characters",
         "{Fn+F1}=\"" + repeat(E_ACUTE, 56) + "\",",
         TEXT_TITLE_TOO_LONG,
         false,
         {}},
        {"a comment of 79 e acute is within the limit",
         ";" + repeat(E_ACUTE, 79) + "\n{Fn+F1}=x",
         "",
         true,
         {{1, "", "78 2D"}}},
    };
    for (const CompileCase& c : cases)
        check_compile_in("437", c);
}

// Many rows are chosen where 850 parts from 437: 9D is yen there and O with stroke here, yen moves
// to BE, and F0 and F2 hold other characters, though like F1 they still have no row. Characters
// that 437 has and 850 lacks, such as alpha, end the run.
TEST(CodePageCompile, Page850TypesItsOwnBytes)
{
    // BE 00 for yen is a full pair: 0x00 is the scan code of 0xBE, not an end mark. O acute is E0,
    // a lead byte in 932, but {ENTER} after it must stay a key, giving 0D 1C.
    const CompileCase cases[] = {
        {"the line of accented letters and currency signs, Japanese left out: yen is 0xBE",
         LATIN_LINE + "{ENTER}",
         "",
         true,
         {{1, "T",
           "63 2E 61 1E 66 21 82 FF 20 39 81 FF 62 30 65 12 72 13 20 39 9C FF 35 06 20 39"
           " BE 00 31 02 30 0B 30 0B 20 39 0D 1C"}}},
        {"O with stroke, currency sign, o with stroke, cent",
         "{Fn+F1}=\"\",\xC3\x98\xC2\xA4\xC3\xB8\xC2\xA2",
         "",
         true,
         {{1, "", "9D FF CF 09 9B FF BD FF"}}},
        {"box drawing shared with 437",
         "{Fn+F1}=\"\",\xE2\x94\x8C\xE2\x94\x80\xE2\x95\xAC\xE2\x94\x98",
         "",
         true,
         {{1, "", "DA 45 C4 FF CE 0A D9 DA"}}},
        {"O acute is 0xE0 and begins no double-byte character",
         "{Fn+F1}=\"\xC3\x93\",\xC3\x93{ENTER}",
         "",
         true,
         {{1, "\xE0", "E0 07 0D 1C"}}},
        {"0xF0 to 0xF2 have no row: soft hyphen, plus-minus, double low line",
         "{Fn+F1}=\"\",\xC2\xAD\xC2\xB1\xE2\x80\x97{ENTER}",
         "skipped : \xC2\xAD\nskipped : \xC2\xB1\nskipped : \xE2\x80\x97\n",
         true,
         {{1, "", "0D 1C"}}},
        {"a byte-order mark is skipped",
         BOM + "{Fn+F1}=\"\",\xC3\x98",
         "",
         true,
         {{1, "", "9D FF"}}},
        {"the euro sign", "{Fn+F1}=\"\"," + EURO, cannot_type("20AC", 850), false, {}},
        {"alpha is in 437 only", "{Fn+F1}=\"\",\xCE\xB1", cannot_type("03B1", 850), false, {}},
        {"a box corner of 437 that 850 lacks",
         "{Fn+F1}=\"\",\xE2\x95\x96",
         cannot_type("2556", 850),
         false,
         {}},
        {"identical to, 0xF0 of 437",
         "{Fn+F1}=\"\",\xE2\x89\xA1",
         cannot_type("2261", 850),
         false,
         {}},
        {"Japanese text", "{Fn+F1}=\"\",\xE8\xAA\x9E", cannot_type("8A9E", 850), false, {}},
    };
    for (const CompileCase& c : cases)
        check_compile_in("850", c);
}

// The bytes of one character in each code page, and what the compile makes of it: the issue's
// line, character by character, before a key token; "" is the source read as it is.
TEST(CodePageCompile, EachCharacterOfTheLineInEachCodePage)
{
    struct Case {
        const char* label;
        const char* page;
        std::string character;
        std::string printed;
        // Empty means that the run must fail, so a row cannot ask for a success with an empty
        // body.
        std::string bodyHex;  // when the run succeeds
    };
    // As read, go is E8 AA 9E. E8 takes AA as its second byte, 9E is left and takes the '{', which
    // cannot be typed, so ENTER comes out as five letters and the '}' is skipped. In 932 go is 8C
    // EA, a complete pair, and the brace opens {ENTER}. For e acute, C3 A9 as read are two single
    // bytes, as neither is in a lead range.
    const Case cases[] = {
        {"e acute as read: two bytes typed", "", E_ACUTE, "", "C3 FF A9 FF 0D 1C"},
        {"e acute in 437", "437", E_ACUTE, "", "82 FF 0D 1C"},
        {"e acute in 850", "850", E_ACUTE, "", "82 FF 0D 1C"},
        {"e acute in 932", "932", E_ACUTE, cannot_type("00E9", 932), ""},
        {"u umlaut as read", "", U_UMLAUT, "", "C3 FF BC 1A 0D 1C"},
        {"u umlaut in 437", "437", U_UMLAUT, "", "81 FF 0D 1C"},
        {"u umlaut in 850", "850", U_UMLAUT, "", "81 FF 0D 1C"},
        {"u umlaut in 932", "932", U_UMLAUT, cannot_type("00FC", 932), ""},
        {"pound as read", "", POUND, "", "C2 FF A3 FF 0D 1C"},
        {"pound in 437", "437", POUND, "", "9C FF 0D 1C"},
        {"pound in 850", "850", POUND, "", "9C FF 0D 1C"},
        {"pound in 932: the full-width pound's pair", "932", POUND, "", "81 FF 92 EF 0D 1C"},
        {"yen as read", "", YEN, "", "C2 FF A5 FF 0D 1C"},
        {"yen in 437", "437", YEN, "", "9D FF 0D 1C"},
        {"yen in 850", "850", YEN, "", "BE 00 0D 1C"},
        {"yen in 932: the backslash byte", "932", YEN, "", "5C 2B 0D 1C"},
        {"nichi as read: a lead, its trail and a byte", "", NICHI, "", "E6 03 97 FF A5 FF 0D 1C"},
        {"nichi in 437", "437", NICHI, cannot_type("65E5", 437), ""},
        {"nichi in 850", "850", NICHI, cannot_type("65E5", 850), ""},
        {"nichi in 932", "932", NICHI, "", "93 2D FA FF 0D 1C"},
        {"hon as read", "", HON, "", "E6 03 9C FF AC 08 0D 1C"},
        {"hon in 932: its second byte is '{', which cannot be typed", "932", HON,
         "skipped : " + HON + "\n", "0D 1C"},
        {"go as read: its last byte swallows the brace", "", GO, "skipped : \x9E{\nskipped : }\n",
         "E8 FF AA FF 45 12 4E 31 54 14 45 12 52 13"},
        {"go in 437", "437", GO, cannot_type("8A9E", 437), ""},
        {"go in 932: a whole character keeps the brace", "932", GO, "", "8C FF EA 07 0D 1C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled got = compile_in(c.page, "{Fn+F1}=\"\"," + c.character + "{ENTER}");
        EXPECT_EQ(describe_difference(c.printed, got.printed), "");
        EXPECT_EQ(got.ok, !c.bodyHex.empty());
        if (got.ok && !c.bodyHex.empty()) {
            EXPECT_EQ(describe_difference(expected_file({{1, "", c.bodyHex}}), got.file), "");
        }
    }
}

// Without the option the source is bytes as they are: the UTF-8 line of the issue, a
// byte-order mark, and bytes that are not UTF-8.
TEST(CodePageCompile, WithoutTheOptionBytesAreTakenAsTheyAre)
{
    // The row with a byte-order mark fails because EF BB BF are then typed characters before any
    // header. The last row shows that bytes no UTF-8 text could hold are still typed with their
    // own scan codes, and that 80 at the very end, a lead byte without a second byte, is typed as
    // 80 FF.
    const CompileCase cases[] = {
        {"the whole line: two bytes for each accented letter, the brace swallowed",
         LATIN_LINE + NICHI + HON + GO + "{ENTER}",
         "skipped : \x9E{\nskipped : }\n",
         true,
         {{1, "T",
           "63 2E 61 1E 66 21 C3 FF A9 FF 20 39 C3 FF BC 1A 62 30 65 12 72 13 20 39 C2 FF A3 FF"
           " 35 06 20 39 C2 FF A5 FF 31 02 30 0B 30 0B 20 39 E6 03 97 FF A5 FF E6 03 9C FF"
           " AC 08 E8 FF AA FF 45 12 4E 31 54 14 45 12 52 13"}}},
        {"a byte-order mark is typed before the header",
         BOM + "{Fn+F1}=\"T\",a",
         TEXT_NOT_ASSIGNED,
         false,
         {}},
        {"bytes that are not UTF-8 are typed",
         "{Fn+F1}=\"\xC0\",\xC0\xC1\xF5\xED\xA0\x80",
         "",
         true,
         {{1, "\xC0", "C0 0F C1 02 F5 FF ED FF A0 00 80 FF"}}},
    };
    for (const CompileCase& c : cases)
        check_compile_in("", c);
}

// Bytes that are not UTF-8 end the run in every code page, located at the first byte of the
// sequence that breaks the rules.
TEST(CodePageCompile, BytesThatAreNotUtf8)
{
    struct Case {
        const char* label;
        std::string after;   // follows "{Fn+F1}=\"\"," and one character
        std::size_t column;  // where the bad bytes start when that character is e acute
    };
    const Case cases[] = {
        {"two-byte form cut by the end", "\xC3", 14},
        {"three-byte form cut by the end", "\xE6\x97", 14},
        {"four-byte form cut by the end", "\xF0\x9F\x98", 14},
        {"two-byte form cut by a letter", "\xC3\x41", 14},
        {"three-byte form cut by a letter", "\xE6\x97\x41", 14},
        {"four-byte form cut by a letter", "\xF0\x9F\x98\x41", 14},
        {"a Latin-1 e acute before a space", "caf\xE9 ", 17},
        {"a lead byte cut by another form", "\xC3\xC3\xA9", 14},
        {"overlong NUL", "\xC0\x80", 14},
        {"overlong two-byte form", "\xC1\xBF", 14},
        {"overlong three-byte form", "\xE0\x80\x80", 14},
        {"overlong three-byte form of U+07FF", "\xE0\x9F\xBF", 14},
        {"overlong four-byte form", "\xF0\x80\x80\x80", 14},
        {"overlong four-byte form of U+FFFF", "\xF0\x8F\xBF\xBF", 14},
        {"first surrogate", "\xED\xA0\x80", 14},
        {"last surrogate", "\xED\xBF\xBF", 14},
        {"a surrogate pair written as two forms", "\xED\xA0\xBD\xED\xB8\x80", 14},
        {"a stray continuation byte", "\x80", 14},
        {"a stray continuation byte after a whole character", "\xC2\xB1\xB1", 16},
        {"Shift JIS bytes", "\x93\xFA", 14},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 14},
        {"lead byte 0xF5", "\xF5\x80\x80\x80", 14},
        {"byte 0xFE", "\xFE", 14},
        {"byte 0xFF", "\xFF", 14},
    };
    // At the end of the source, and with text after them (which no case becomes UTF-8 with).
    for (const char* page : {"437", "850", "932"}) {
        for (const Case& c : cases) {
            for (const char* tail : {"", " and the text after it"}) {
                SCOPED_TRACE(std::string(page) + ": " + c.label + tail);
                // A character of the page first: e acute, or in 932 a half-width kana.
                const std::string before = std::string(page) == "932" ? KANA_A : E_ACUTE;
                const std::string source = "{Fn+F1}=\"\"," + before + c.after + tail;
                const std::size_t column = c.column + (before.size() - 2);
                const Compiled plain = compile_in(page, source);
                EXPECT_EQ(plain.printed, TEXT_NOT_UTF8);
                EXPECT_FALSE(plain.ok);
                EXPECT_EQ(plain.file, "");
                const Compiled located = compile_in(page, source, true);
                EXPECT_EQ(located.printed,
                          "src.txt:1:" + std::to_string(column) + ": error: " + TEXT_NOT_UTF8);
                EXPECT_FALSE(located.ok);
            }
        }
    }
}

// With --locate: line, and column in bytes of the UTF-8 source as read, a byte-order mark
// counting as three bytes of line 1.
TEST(CodePageCompile, LocatedInTheSourceAsRead)
{
    struct Case {
        const char* label;
        const char* page;
        std::string source;
        std::string printed;
    };
    const Case cases[] = {
        {"a character the page lacks, after a two-byte character", "437",
         "{Fn+F1}=\"" + E_ACUTE + "\"," + EURO, "src.txt:1:14: error: " + cannot_type("20AC", 437)},
        {"a byte-order mark counts in the column", "437", BOM + "{Fn+F1}=\"T\"," + EURO,
         "src.txt:1:16: error: " + cannot_type("20AC", 437)},
        {"on the second line", "850", "{Fn+F1}=\"" + E_ACUTE + "\",\r\nab" + EURO,
         "src.txt:2:3: error: " + cannot_type("20AC", 850)},
        {"in a title: at the character", "850", "{Fn+F1}=\"ab" + EURO + "\",",
         "src.txt:1:12: error: " + cannot_type("20AC", 850)},
        {"a second byte-order mark after the first", "932", BOM + BOM,
         "src.txt:1:4: error: " + cannot_type("FEFF", 932)},
        {"not UTF-8 after a byte-order mark", "932", BOM + "\xC3(",
         "src.txt:1:4: error: " + std::string(TEXT_NOT_UTF8)},
        {"a skipped character after characters of two bytes", "437",
         "{Fn+F1}=\"" + E_ACUTE + "\",\xE2\x89\xA1{ENTER}",
         "src.txt:1:14: warning: skipped : \xE2\x89\xA1\n"},
        {"a skipped key name after a byte-order mark", "850",
         BOM + "{Fn+F1}=\"\",{" + E_ACUTE + "}",
         "src.txt:1:15: warning: skipped : {" + E_ACUTE + "}\n"},
        {"a skipped double-byte character: at its first byte", "932",
         "{Fn+F1}=\"" + NICHI + "\"," + NICHI + HON,
         "src.txt:1:18: warning: skipped : " + HON + "\n"},
        {"a key name cut by the '}' of plus-minus, then that brace", "932",
         "{Fn+F1}=\"\",{" + PLUS_MINUS + "}",
         "src.txt:1:12: warning: skipped : {" + REPLACEMENT +
             "}\nsrc.txt:1:15: warning: skipped : }\n"},
        {"a typed character before any header: its first byte", "932",
         "\r\n\t" + KANA_A + "{Fn+F1}=x", "src.txt:2:2: error: " + std::string(TEXT_NOT_ASSIGNED)},
        {"a title too long in code-page bytes: at its quote", "932",
         "{Fn+F1}=\"" + repeat(NICHI, 28) + "\",",
         "src.txt:1:9: error: " + std::string(TEXT_TITLE_TOO_LONG)},
        {"no header at all after a byte-order mark", "437", BOM,
         "src.txt:1:1: error: " + std::string(TEXT_NOT_ASSIGNED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled got = compile_in(c.page, c.source, true);
        EXPECT_EQ(describe_difference(c.printed, got.printed), "");
    }
}

// Comments are never typed: a character the code page lacks may stand in one, and counts as
// one character toward the comment's 79. Where the pre-pass takes a ';' for a character, or
// the character stands in a title, the run still ends.
TEST(CodePageCompile, CommentsMayHoldAnyCharacter)
{
    const std::string body = "{Fn+F1}=\"T\",a";
    const std::string file = expected_file({{1, "T", "61 1E"}});
    const std::string enterFile = expected_file({{1, "T", "61 1E 0D 1C"}});
    struct Case {
        const char* label;
        const char* page;
        std::string source;
        std::string printed;  // located
        bool ok;
    };
    // clang-format off
    const Case cases[] = {
        {"a comment line first", "850", "; price in " + EURO + "\r\n" + body, "", true},
        {"a comment line last, no line feed", "437", body + "\n;" + EURO + NICHI, "", true},
        {"after a tab", "932", body + "\t; " + EURO + "\n", "", true},
        {"after spaces at a line start, inside a key name", "850",
         body + "{ENTER\n  ;" + EURO + "\n}", "", true},
        {"a comment after a title with a line feed", "437",
         "{Fn+F1}=\"T\",a\r\n;\"" + EURO + "\"\r\n", "", true},
        {"78 characters the page lacks and a carriage return: 79", "850",
         ";" + repeat(EURO, 78) + "\r\n" + body, "", true},
        {"79 of them and a carriage return: 80", "850", ";" + repeat(EURO, 79) + "\r\n" + body,
         "src.txt:1:1: error: " + std::string(TEXT_COMMENT_TOO_LONG), false},
        {"a ';' after a letter is typed: the run ends there", "850", body + ";" + EURO,
         "src.txt:1:15: error: " + cannot_type("20AC", 850), false},
        {"a ';' in a title is no comment", "850", "{Fn+F1}=\";" + EURO + "\",",
         "src.txt:1:11: error: " + cannot_type("20AC", 850), false},
        {"the line after a comment is typed", "437", ";x\n" + EURO,
         "src.txt:2:1: error: " + cannot_type("20AC", 437), false},
        {"the line after a comment that held one is typed", "437", ";" + EURO + EURO + "\n" + EURO,
         "src.txt:2:1: error: " + cannot_type("20AC", 437), false},
        {"characters of every length, held and lacking, in one comment", "437",
         ";" + E_ACUTE + "\xF0\x9F\x99\x82" + EURO + "x\xC4\x80\xF0\x9F\x99\x82\n" + body, "", true},
        {"bytes that are not UTF-8 in a comment that held a character", "850",
         ";" + EURO + "\xC3(\n" + body, "src.txt:1:5: error: " + std::string(TEXT_NOT_UTF8), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled got = compile_in(c.page, c.source, true);
        EXPECT_EQ(describe_difference(c.printed, got.printed), "");
        EXPECT_EQ(got.ok, c.ok);
        if (c.ok) {
            const bool enter = c.source.find("{ENTER") != std::string::npos;
            EXPECT_EQ(describe_difference(enter ? enterFile : file, got.file), "");
        }
    }
}

#ifdef TEST_HAS_ICONV

// Code page 932: the UTF-8 source compiles to the file that iconv's conversion of it (a
// leading byte-order mark left out) compiles to without the option; reports are in UTF-8.
// Where iconv refuses the text, so does kastrel.
TEST(CodePageCompile, Page932GivesTheFileOfTheTextIconvConverts)
{
    struct Case {
        const char* label;
        std::string source;
        // The run on iconv's text reports in raw code-page bytes, so this is compared with the
        // first run alone.
        std::string printed;  // with the option
        bool ok;
    };
    // Several rows aim at pairs whose second byte means something by itself. Key names are raised
    // to capitals, but the katakana letter is 83 61 in 932 and its 61 must not be taken for 'a':
    // raised to 41 it would become another letter. The plain a after the two characters does turn
    // into A. In F0 40 the F0 has no row and is skipped, and 40 is then typed as '@'.
    const Case cases[] = {
        {"Japanese text: hon's second byte is '{' and cannot be typed",
         "{Fn+F1}=\"T\"," + NICHI + HON + GO + "{ENTER}", "skipped : " + HON + "\n", true},
        {"Japanese title and text", "{Fn+F1}=\"" + NICHI + HON + "\"," + GO + NICHI, "", true},
        {"half-width katakana are single bytes",
         "{Fn+F1}=\"\",\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3{ENTER}", "", true},
        {"full-width letters with an ASCII letter as second byte",
         "{Fn+F1}=\"\",\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBD\x81\xEF\xBD\x82", "", true},
        {"pound and yen: the full-width pound's pair and the backslash",
         "{Fn+F1}=\"\"," + POUND + "5 " + YEN + "100", "", true},
        {"plus-minus has '}' as its second byte: reported whole",
         "{Fn+F1}=\"\"," + PLUS_MINUS + "{ENTER}", "skipped : " + PLUS_MINUS + "\n", true},
        {"the full-width plus has '{' as its second byte: spaces after it drop up to a '}'",
         "{Fn+F1}=\"\"," + FULL_PLUS + " a b} c", "skipped : " + FULL_PLUS + "\nskipped : }\n",
         true},
        {"a key name of Japanese text is shown in UTF-8", "{Fn+F1}=\"\",{" + NICHI + GO + "}x",
         "skipped : {" + NICHI + GO + "}\n", true},
        {"a key name whose pair has a lower-case letter as second byte keeps the character",
         "{Fn+F1}=\"\",{\xE3\x83\x82\xE6\xAE\xBF"
         "a}x",
         "skipped : {\xE3\x83\x82\xE6\xAE\xBF"
         "A}\n",
         true},
        {"a key name cut by the '}' of plus-minus: the lone lead byte is U+FFFD",
         "{Fn+F1}=\"\",{" + PLUS_MINUS + "}x", "skipped : {" + REPLACEMENT + "}\nskipped : }\n",
         true},
        {"U+E000 is F0 40: F0 has no row, is skipped alone, its trail typed",
         "{Fn+F1}=\"\",\xEE\x80\x80{ENTER}", "skipped : " + REPLACEMENT + "\n", true},
        {"a double-byte character at the end of a body keeps the next header's brace",
         "{Fn+F1}=\"\"," + GO + "{Fn+F2}=\"\",x", "", true},
        {"the pairs iconv writes for characters that several pairs decode to",
         "{Fn+F1}=\"\",\xE2\x85\xA0\xE2\x85\xB0\xE2\x88\xB5\xE2\x89\x92\xC2\xAC\xE7\xBA\x8A", "",
         true},
        {"characters that no bytes decode to: overline, wave dash, em dash, minus",
         "{Fn+F1}=\"\",\xE2\x80\xBE\xE3\x80\x9C\xE2\x80\x94\xE2\x88\x92", "", true},
        {"a byte-order mark is skipped", BOM + "{Fn+F1}=\"" + NICHI + "\"," + GO, "", true},
        {"27 nichi and one half-width kana make a 55-byte title",
         "{Fn+F1}=\"" + repeat(NICHI, 27) + "\xEF\xBD\xB1\",", "", true},
        {"28 nichi make a title over 55 characters", "{Fn+F1}=\"" + repeat(NICHI, 28) + "\",",
         TEXT_TITLE_TOO_LONG, false},
        {"e acute", "{Fn+F1}=\"\",caf\xC3\xA9", cannot_type("00E9", 932), false},
        {"the euro sign", "{Fn+F1}=\"\"," + EURO, cannot_type("20AC", 932), false},
        {"a character past U+FFFF", "{Fn+F1}=\"\",\xF0\xA0\x80\x8B", cannot_type("2000B", 932),
         false},
        {"a second byte-order mark", BOM + BOM + "{Fn+F1}=x", cannot_type("FEFF", 932), false},
        {"a surrogate", "{Fn+F1}=\"\",\xED\xA0\x80", TEXT_NOT_UTF8, false},
        {"a cut character", "{Fn+F1}=\"\",\xE6\x97", TEXT_NOT_UTF8, false},
    };
    // Title lengths are counted in 932 bytes: 27 nichi and a kana make 27 * 2 + 1 = 55, which
    // fits; 28 nichi make 56 and fail in both runs, so that row goes through the comparison with
    // iconv like the good ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Compiled got = compile_in("932", c.source);
        EXPECT_EQ(describe_difference(c.printed, got.printed), "");
        EXPECT_EQ(got.ok, c.ok);
        // kastrel skips a leading byte-order mark, while 932 has no bytes for U+FEFF and iconv
        // would stop at it. One mark is removed and no more, so the row with two still has one
        // that both must refuse.
        const std::string withoutBom =
            c.source.compare(0, 3, BOM) == 0 ? c.source.substr(3) : c.source;
        const IconvResult converted = iconv_text("CP932", "UTF-8", withoutBom);
        // The rows where the conversion itself must fail are known by their expected message, so a
        // change in the wording of the cannot-type text has to be made here too. A title too long
        // is not among them: that text converts, and the compile fails afterwards.
        if (c.printed == TEXT_NOT_UTF8 || c.printed.find("cannot be typed") != std::string::npos) {
            EXPECT_FALSE(converted.ok) << "iconv converts what kastrel refuses";
            // There is no converted text to compile then.
            continue;
        }
        // A conversion that stopped halfway gives no full text to compare with, so the test ends
        // here and the later rows are not run.
        ASSERT_TRUE(converted.ok) << "iconv stops at byte " << converted.stoppedAt;
        // Without a page a lead byte still takes the byte after it as its second, the way 932 text
        // is laid out, which is what lets this run stand as the reference.
        const Compiled asConverted = compile_in("", converted.text);
        EXPECT_EQ(got.ok, asConverted.ok);
        // Both files come from the same compiler, so a difference here points to the conversion,
        // not to the scan codes, which the hex bytes in the other tests check.
        EXPECT_EQ(describe_difference(asConverted.file, got.file), "");
    }
}

#endif  // TEST_HAS_ICONV

}  // namespace

namespace {

// Whether a source looks like UTF-8 (for the note of a run without --code-page): an ASCII
// source does not; one UTF-8 character among ASCII does, and one byte that is no UTF-8 does
// not, wherever they stand against the words the scan takes at once.
TEST(LooksLikeUtf8, OneCharacterAnywhereInAsciiOfEveryLength)
{
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_FALSE(
            looks_like_utf8(reinterpret_cast<const unsigned char*>(ascii.data()), ascii.size()))
            << length;
        for (std::size_t at = 0; at <= length; ++at) {
            for (const char* inserted : {"\xC3\xA9", "\xE3\x81\x82", "\xFF"}) {
                std::string source = ascii;
                source.insert(at, inserted);
                const std::vector<unsigned char> bytes(source.begin(), source.end());
                EXPECT_EQ(looks_like_utf8(bytes.data(), bytes.size()), inserted[0] != '\xFF')
                    << "length " << length << ", at " << at << ", " << hex_text(inserted);
            }
        }
    }
}

// Every character of the Basic Multilingual Plane that a page holds, one after another in
// UTF-8 with ASCII now and then between them, converts to its bytes in the page, up to the
// last characters of the source (which the conversion takes one at a time); and the first it
// lacks of each length ends the run with its report, wherever it stands.
TEST(ConvertSource, EveryCharacterThePageHoldsGivesItsBytes)
{
    for (const char* name : {"437", "850", "932"}) {
        SCOPED_TRACE(name);
        const CodePage& cp = *find_code_page(name);
        std::string source;
        std::string expected;
        std::uint32_t lacked[2] = {0, 0};  // the first of two bytes and of three the page lacks
        for (std::uint32_t value = 0x80; value <= 0xFFFF; ++value) {
            if (value >= 0xD800 && value <= 0xDFFF)
                continue;
            unsigned char bytes[2];
            const std::size_t count = encode_code_page(cp, value, bytes);
            if (count == 0) {
                std::uint32_t& first = lacked[value < 0x800 ? 0 : 1];
                first = first == 0 ? value : first;
                continue;
            }
            append_utf8(source, value);
            expected.append(reinterpret_cast<const char*>(bytes), count);
            if (value % 7 == 0) {
                source += value % 2 == 0 ? "ab" : "\n";
                expected += value % 2 == 0 ? "ab" : "\n";
            }
        }
        const std::vector<unsigned char> bytes = as_bytes(source);
        ConvertedText converted;
        Diagnostics diagnostics;
        ASSERT_TRUE(convert_source(bytes.data(), bytes.size(), cp, converted, diagnostics));
        EXPECT_EQ(describe_difference(expected,
                                      std::string(reinterpret_cast<const char*>(converted.text()),
                                                  converted.length)),
                  "");
        for (std::uint32_t value : lacked) {
            ASSERT_NE(value, 0u);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(value));
            std::string character;
            append_utf8(character, value);
            for (const std::string& after : {std::string(), std::string(" and more text")}) {
                const Compiled got = compile_in(name, "{Fn+F1}=\"\",x" + character + after);
                EXPECT_EQ(got.printed, cannot_type(hex, code_page_number(cp))) << hex << after;
                EXPECT_FALSE(got.ok);
            }
        }
    }
}

}  // namespace
