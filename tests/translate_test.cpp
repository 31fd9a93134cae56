// The translation of sources into files: headers, titles, typed text, double-byte characters,
// key tokens and chain names, the body limit and the order of what is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bytes.h"
#include "char_table.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "pipeline.h"

namespace {

// A typed character takes two bytes of the body, its character code and then its scan code, so x
// is 78 2D. A chain call has a form of its own: 77 77, the slot number, the bytes of the chain
// name and a closing 00.
TEST(Translate, SmallSourcesGiveWholeFiles)
{
    // A row gives a label, the source, the text printed, whether the compile succeeds, and the
    // expected slots as number, title and body in hex. In the row for slot 2 the pair 37 47 stands
    // between 83 7E and 83 FE, and the x after that bracket is typed as usual.
    const CompileCase cases[] = {
        {"two macros with a chain call",
         TWO_MACRO_SOURCE,
         "",
         true,
         {{1, "Home", "83 7E 37 47 83 FE 78 2D"}, {3, "Go", "77 77 02 42 2E 4D 41 43 00"}}},
        {"one macro in slot 2: a Shift bracket and a letter",
         "{Fn+F2}=\"Home\",{SHIFT+HOME}x",
         "",
         true,
         {{2, "Home", "83 7E 37 47 83 FE 78 2D"}}},
        {"title and two letters", "{Fn+F1}=\"Hi\",ab", "", true, {{1, "Hi", "61 1E 62 30"}}},
        {"lower-case header without a title", "{fn+f10}=x", "", true, {{10, "", "78 2D"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Compares the raw bytes of the whole file. Its fixed part takes 34 bytes, so the titles and
// bodies listed in the first row above give 34 + 4 + 8 + 2 + 9 = 57.
TEST(Translate, TwoMacroExampleGivesItsFiftySevenBytes)
{
    Compiled got = compile_text(TWO_MACRO_SOURCE);
    ASSERT_TRUE(got.ok);
    // This checks the expected bytes themselves, so that a damaged sample is not taken for a wrong
    // translation.
    ASSERT_EQ(TWO_MACRO_FILE.size(), 57u);
    EXPECT_EQ(describe_difference(TWO_MACRO_FILE, got.file), "");
}

// The slot comes from single characters of the key token, counted from 0 at its opening brace. A
// '0' at position 6 gives slot 10, whatever stands at position 5; otherwise the distance of
// position 5 from '1' picks the slot. So F20 is slot 10, F11 is slot 1, and ':' (0x3A, 9 past
// 0x31) is slot 10 again, while '0', '!' and 'A' fall outside the range and are refused.
TEST(Translate, DefinitionHeaders)
{
    std::string everySlot;
    std::vector<ExpectedSlot> everySlotFile;
    // The pairs of the letters a to j; the body of slot k is at index k - 1.
    const char* bodies[] = {"61 1E", "62 30", "63 2E", "64 20", "65 12",
                            "66 21", "67 22", "68 23", "69 17", "6A 24"};
    for (int k = 1; k <= 10; ++k) {
        // For k = 10 this appends {Fn+F10}="T10",j. The cast is needed because 'a' + k - 1 is an
        // int, which cannot be joined to a string.
        everySlot += "{Fn+F" + std::to_string(k) + "}=\"T" + std::to_string(k) + "\"," +
                     static_cast<char>('a' + k - 1);
        everySlotFile.push_back({k, "T" + std::to_string(k), bodies[k - 1]});
    }
    // The later rows fix what follows the equals sign: an optional title, then one optional comma
    // that is dropped only after a title. A repeated header starts the body afresh but keeps the
    // old title unless it brings a new one. Slots are stored by number, not in source order. A
    // chain name inside a header is discarded, so the next call without a name ends in 77 77 03
    // 00. {ENTER}= is refused because its position 5 holds 'R'.
    const CompileCase cases[] = {
        {"every slot", everySlot, "", true, everySlotFile},
        {"Fn+F0 refused", "{FN+F0}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"Fn+F20 selects slot 10", "{FN+F20}=x", "", true, {{10, "", "78 2D"}}},
        {"Fn+F11 selects slot 1", "{FN+F11}=x", "", true, {{1, "", "78 2D"}}},
        {"any name with a digit at position 5", "{ABCD5}=x", "", true, {{5, "", "78 2D"}}},
        {"a colon at position 5 is 9 past '1'", "{ABCD:}=x", "", true, {{10, "", "78 2D"}}},
        {"a zero at position 6 wins", "{ABCDE0}=x", "", true, {{10, "", "78 2D"}}},
        {"a letter at position 5", "{FN+FA}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"a sign below '1' at position 5", "{FN+F!}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"name of four characters", "{F1}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"name of five characters", "{F10}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"name of six characters", "{FN+F}=x", TEXT_NOT_ASSIGNED, false, {}},
        {"second header refused after a good one",
         "{Fn+F1}=a{Fn+F0}=b",
         TEXT_NOT_ASSIGNED,
         false,
         {}},
        {"title without a comma", "{Fn+F1}=\"T\"x", "", true, {{1, "T", "78 2D"}}},
        {"a comma without a title is typed", "{Fn+F1}=,x", "", true, {{1, "", "2C 33 78 2D"}}},
        {"only one comma is consumed", "{Fn+F1}=\"T\",,x", "", true, {{1, "T", "2C 33 78 2D"}}},
        {"empty title and nothing after it", "{Fn+F1}=\"\"", "", true, {{1, "", ""}}},
        {"nothing after the equals sign", "{Fn+F1}=", "", true, {{1, "", ""}}},
        {"title with spaces, braces and a semicolon",
         "{Fn+F1}=\"a b;{}\",",
         "",
         true,
         {{1, "a b;{}", ""}}},
        {"title with line end and tab",
         "{Fn+F1}=\"a\r\n\tb\",x",
         "",
         true,
         {{1, "a\r\n\tb", "78 2D"}}},
        {"title with a NUL byte",
         with_nul("{Fn+F1}=\"a\0b\",x"),
         "",
         true,
         {{1, with_nul("a\0b"), "78 2D"}}},
        {"title of 55 bytes",
         "{Fn+F1}=\"" + std::string(55, 't') + "\",",
         "",
         true,
         {{1, std::string(55, 't'), ""}}},
        {"redefinition keeps the title", "{Fn+F1}=\"A\",x{Fn+F1}=y", "", true, {{1, "A", "79 15"}}},
        {"redefinition replaces the title",
         "{Fn+F1}=\"Long\",x{Fn+F1}=\"S\",y",
         "",
         true,
         {{1, "S", "79 15"}}},
        {"redefinition starts the body again",
         "{Fn+F1}=xyz{Fn+F1}=a",
         "",
         true,
         {{1, "", "61 1E"}}},
        {"out of order",
         "{Fn+F3}=\"C\",c{Fn+F1}=\"A\",a",
         "",
         true,
         {{1, "A", "61 1E"}, {3, "C", "63 2E"}}},
        {"header with a chain name",
         "{<X>Fn+F1}=a{Fn+F3}",
         "",
         true,
         {{1, "", "61 1E 77 77 03 00"}}},
        {"any key token followed by '=' is a header",
         "{Fn+F1}=a{ENTER}=b",
         TEXT_NOT_ASSIGNED,
         false,
         {}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

TEST(Translate, HeaderTitlesInTheTranslation)
{
    // A quote before a header makes the pre-pass see a title that ends at the header's quote;
    // the header's own title then runs on from there.
    const std::string b55(55, 'b');
    // In the first row the quotes pair up for the pre-pass, yet the title bc has no closing quote
    // left. The other two rows end in a doubled quote, which keeps the number of quotes even: its
    // first quote closes the title and its second is typed into slot 2 as 22 28. The quote after
    // the a is likewise typed into slot 1.
    const CompileCase cases[] = {
        {"title runs to the end of the text",
         "{Fn+F1}=a\"{FN+F2}=\"bc",
         TEXT_TITLE_NOT_CLOSED,
         false,
         {}},
        {"title of 56 bytes",
         "{Fn+F1}=a\"{FN+F2}=\"" + b55 + "b\"\"",
         TEXT_TITLE_TOO_LONG,
         false,
         {}},
        {"title of 55 bytes",
         "{Fn+F1}=a\"{FN+F2}=\"" + b55 + "\"\"",
         "",
         true,
         {{1, "", "61 1E 22 28"}, {2, b55, "22 28"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Before a header there is no slot to type into, so a typeable character, even a space, is refused
// at once. An untypeable one is merely reported and the translation goes on. A source that ends
// without a header is refused too, after any skipped reports.
TEST(Translate, TextBeforeTheFirstHeader)
{
    const CompileCase cases[] = {
        {"a typeable letter", "x{Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"a typeable space", " {Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"an untypeable brace", "}{Fn+F1}=a", "skipped : }\n", true, {{1, "", "61 1E"}}},
        {"an untypeable control byte",
         "\x01{Fn+F1}=a",
         "skipped : \x01\n",
         true,
         {{1, "", "61 1E"}}},
        {"empty source", "", TEXT_NOT_ASSIGNED, false, {}},
        {"only a comment", ";nothing here\n", TEXT_NOT_ASSIGNED, false, {}},
        {"only untypeable text",
         "}}",
         "skipped : }\nskipped : }\n" + std::string(TEXT_NOT_ASSIGNED),
         false,
         {}},
        {"typeable after skipped",
         "}a",
         "skipped : }\n" + std::string(TEXT_NOT_ASSIGNED),
         false,
         {}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// A body may hold 510 bytes, or 255 typed characters, and is measured when the next header or the
// end of the source closes it, not while it grows. Reports from inside the body are therefore
// printed before the refusal, and nothing after the closing header is reported.
TEST(Translate, BodyLimitIsCheckedWhenTheBodyCloses)
{
    const std::string a255 = repeat("61 1E ", 255);
    // The withdrawn pair shows why the check has to wait: 255 letters make 510 bytes, the lead
    // 0x81 raises that to 512, and its untypeable trail takes the pair out again. The row of 32769
    // letters needs 65538 bytes, which is 2 modulo 65536, so a count kept in 16 bits would let it
    // pass.
    const CompileCase cases[] = {
        {"510 bytes", "{Fn+F1}=" + std::string(255, 'a'), "", true, {{1, "", a255}}},
        {"512 bytes at the end", "{Fn+F1}=" + std::string(256, 'a'), TEXT_BODY_TOO_LONG, false, {}},
        {"skipped reports of the body come first",
         "{Fn+F1}=" + std::string(256, 'a') + "}}",
         "skipped : }\nskipped : }\n" + std::string(TEXT_BODY_TOO_LONG),
         false,
         {}},
        {"512 bytes closed by the next header",
         "{Fn+F1}=" + std::string(256, 'a') + "}{Fn+F2}=}",
         "skipped : }\n" + std::string(TEXT_BODY_TOO_LONG),
         false,
         {}},
        {"a withdrawn lead pair brings 512 back to 510",
         "{Fn+F1}=" + std::string(255, 'a') + "\x81\x01",
         "skipped : \x81\x01\n",
         true,
         {{1, "", a255}}},
        {"the long body is refused before a bad header is seen",
         "{Fn+F1}=" + std::string(256, 'a') + "{Fn+F0}=",
         TEXT_BODY_TOO_LONG,
         false,
         {}},
        {"a later definition does not excuse a long body",
         "{Fn+F1}=" + std::string(300, 'a') + "{Fn+F1}=b",
         TEXT_BODY_TOO_LONG,
         false,
         {}},
        {"a length a 16-bit count would wrap to 2",
         "{Fn+F1}=" + std::string(32769, 'a'),
         TEXT_BODY_TOO_LONG,
         false,
         {}},
        {"the same length closed by a header",
         "{Fn+F1}=" + std::string(32769, 'a') + "{Fn+F2}=",
         TEXT_BODY_TOO_LONG,
         false,
         {}},
        {"300 bytes",
         "{Fn+F1}=" + std::string(150, 'z'),
         "",
         true,
         {{1, "", repeat("7A 2C ", 150)}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// The directory starts at offset 4 with three bytes for each slot: the title length, then the body
// length with its low byte first. Ten entries end at offset 34, where the titles and bodies begin.
TEST(Translate, DirectoryEntriesOfLongBodies)
{
    Compiled full =
        compile_text("{Fn+F1}=\"" + std::string(55, 't') + "\"," + std::string(255, 'a'));
    ASSERT_TRUE(full.ok);
    // 0x37 is the title's 55 bytes, and FE 01 reads as 0x01FE, the body's 510 bytes.
    EXPECT_EQ(hex_bytes("37 FE 01"), full.file.substr(4, 3));
    EXPECT_EQ(full.file.size(), 34u + 55u + 510u);

    Compiled mid = compile_text("{Fn+F2}=" + std::string(150, 'a'));
    ASSERT_TRUE(mid.ok);
    // Slot 1 is undefined and keeps an entry of zeros, so the entry of slot 2 starts at offset 7.
    // Its 2C 01 is 0x012C, or 300 bytes for 150 letters; the length needs both of its bytes.
    EXPECT_EQ(hex_bytes("00 00 00  00 2C 01"), mid.file.substr(4, 6));
}

TEST(Translate, LargestFile)
{
    std::string source;
    std::vector<ExpectedSlot> slots;
    for (int k = 1; k <= 10; ++k) {
        // The letters run from B for slot 1 to K for slot 10, so titles stored in the wrong slot
        // would show up in the comparison.
        std::string title(55, static_cast<char>('A' + k));
        source += "{Fn+F" + std::to_string(k) + "}=\"" + title + "\"," + std::string(255, 'q');
        slots.push_back({k, title, repeat("71 10 ", 255)});
    }
    Compiled got = compile_text(source);
    EXPECT_EQ(got.printed, "");
    ASSERT_TRUE(got.ok);
    // The fixed 34 bytes and ten slots of 55 + 510 bytes come to 34 + 5650 = 5684.
    EXPECT_EQ(got.file.size(), 5684u);
    EXPECT_EQ(describe_difference(expected_file(slots), got.file), "");
}

// A lead byte is typed as soon as it is read, and its pair is withdrawn if the byte after it
// cannot be typed; the report then names both bytes. Whatever follows a lead counts as its trail,
// even a brace, so \x81{ENTER} loses its token and types the letters of ENTER. A lead with no
// trail at the end of the source stays in the body.
TEST(Translate, DoubleByteCharacters)
{
    // Some literals are split because a hex escape takes in all the hex digits after it: "\x81A"
    // would be one escape, not two characters. A lead without a row is reported by itself and
    // still claims its trail, so \xF0{ gives two reports. The rows with 0x9F, 0xA0, 0xDF, 0xE0,
    // 0xFE and 0xFF mark the edges of the lead ranges: a byte that is no lead keeps its pair when
    // \x01 follows.
    const CompileCase cases[] = {
        {"lead with a typeable trail",
         "{Fn+F1}=\x81"
         "A",
         "",
         true,
         {{1, "", "81 FF 41 1E"}}},
        {"lead with an untypeable trail",
         "{Fn+F1}=a\x81\x01"
         "b",
         "skipped : \x81\x01\n",
         true,
         {{1, "", "61 1E 62 30"}}},
        {"lead then a brace",
         "{Fn+F1}=\x81{ENTER}a",
         "skipped : \x81{\nskipped : }\n",
         true,
         {{1, "", "45 12 4E 31 54 14 45 12 52 13 61 1E"}}},
        {"lead without a row still takes a trail",
         "{Fn+F1}=x\xF0{a",
         "skipped : \xF0\nskipped : \xF0{\n",
         true,
         {{1, "", "78 2D 61 1E"}}},
        {"lead without a row, typeable trail",
         "{Fn+F1}=\xF0"
         "a",
         "skipped : \xF0\n",
         true,
         {{1, "", "61 1E"}}},
        {"a trail byte is never a lead",
         "{Fn+F1}=\x81\x82\x83\x01",
         "skipped : \x83\x01\n",
         true,
         {{1, "", "81 FF 82 FF"}}},
        {"0xFF is no lead", "{Fn+F1}=\xFF\x01", "skipped : \x01\n", true, {{1, "", "FF FF"}}},
        {"0xA0 is no lead", "{Fn+F1}=\xA0\x01", "skipped : \x01\n", true, {{1, "", "A0 00"}}},
        {"0xE0 and 0xFE are leads",
         "{Fn+F1}=\xE0\x01\xFE\x01",
         "skipped : \xE0\x01\nskipped : \xFE\x01\n",
         true,
         {{1, "", ""}}},
        {"0x9F is a lead, 0xDF is not",
         "{Fn+F1}=\x9F\x01\xDF\x01",
         "skipped : \x9F\x01\nskipped : \x01\n",
         true,
         {{1, "", "DF FF"}}},
        {"lead before a header takes its brace",
         "{Fn+F1}=\x81{Fn+F2}=a",
         "skipped : \x81{\nskipped : }\n",
         true,
         {{1, "", "46 21 6E 31 2B 0D 46 21 32 03 3D 0D 61 1E"}}},
        {"lead as the last byte", "{Fn+F1}=\x81", "", true, {{1, "", "81 FF"}}},
        {"lead before the first header", "\x81\x01{Fn+F1}=a", TEXT_NOT_ASSIGNED, false, {}},
        {"untypeable lead and trail before the first header",
         "\xF0\x01{Fn+F1}=a",
         "skipped : \xF0\nskipped : \xF0\x01\n",
         true,
         {{1, "", "61 1E"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Runs of double-byte characters of every length up to ten, each followed by each kind of
// byte that ends a run: the body holds every character of the run, whatever place in the
// run the end falls on, and up to the body's limit.
TEST(Translate, DoubleByteRunsOfEveryLengthAndEnd)
{
    // The trails include plain characters (0x41 and 0x7E) and a byte that is itself a lead
    // elsewhere in the list (0x9F), so losing step between leads and trails would change the
    // result.
    const std::string chars[] = {"\x82\xA0", "\x88\x9F", "\x81\x41", "\xE0\x7E", "\x9F\xFC"};
    // Takes the scan code from the typing table, so these rows test how runs are handled and not
    // the table's values. For 0x82 it gives "82 FF ". The six characters and the closing NUL need
    // 7 of the 8 places in hex.
    auto pair_hex = [](unsigned char b) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X %02X ", b, typing_with_leads.of[b].scan);
        return std::string(hex);
    };
    // One way for a run to end: text is appended to the source, bodyHex is what it adds to the
    // body after the run, and printed is the whole report expected.
    struct End {
        const char* label;
        std::string text;
        std::string bodyHex;
        std::string printed;
    };
    // A withdrawn lead must take out its own pair and nothing of the run before it, so its bodyHex
    // is empty. The row with two more characters checks that pairing starts correctly again after
    // the withdrawal.
    const End ends[] = {
        {"the end of the source", "", "", ""},
        {"a plain character", "a", "61 1E ", ""},
        {"a lead with an untypeable trail", "\x81\x01", "", "skipped : \x81\x01\n"},
        {"the same, then two more characters", "\x81\x01\x82\xA0\x82\xA0",
         pair_hex(0x82) + pair_hex(0xA0) + pair_hex(0x82) + pair_hex(0xA0), "skipped : \x81\x01\n"},
        {"a lead as the last byte", "\x81", "81 FF ", ""},
        {"a byte without a row",
         "\x01"
         "b",
         "62 30 ", "skipped : \x01\n"},
    };
    // Count 0 puts the ending straight after the header. Even ten characters need just 40 bytes,
    // far from the limit, which the three checks after the loops cover.
    for (std::size_t count = 0; count <= 10; ++count) {
        for (const End& end : ends) {
            std::string run;
            std::string bodyHex;
            for (std::size_t i = 0; i < count; ++i) {
                // The index wraps at the five entries of chars, so runs longer than five start the
                // list again.
                const std::string& c = chars[i % 5];
                run += c;
                bodyHex += pair_hex(static_cast<unsigned char>(c[0])) +
                           pair_hex(static_cast<unsigned char>(c[1]));
            }
            const std::string label = std::to_string(count) + " characters, then " + end.label;
            check_compile({label.c_str(),
                           "{Fn+F1}=" + run + end.text,
                           end.printed,
                           true,
                           {{1, "", bodyHex + end.bodyHex}}});
        }
    }
    const std::string kana = "\x82\xA0";
    const std::string kanaHex = pair_hex(0x82) + pair_hex(0xA0);
    // Each of these characters takes four bytes of the body, so 127 of them and a letter make 508
    // + 2 = 510.
    check_compile({"127 characters and a letter fill 510 bytes",
                   "{Fn+F1}=" + repeat(kana, 127) + "a",
                   "",
                   true,
                   {{1, "", repeat(kanaHex, 127) + "61 1E"}}});
    check_compile({"128 characters are 512 bytes",
                   "{Fn+F1}=" + repeat(kana, 128),
                   TEXT_BODY_TOO_LONG,
                   false,
                   {}});
    // The body goes from 504 bytes to 506 with the lead, back to 504 when the pair is withdrawn,
    // and then through 508 to exactly 510. A pair left behind would push it over the limit.
    check_compile({"a withdrawn pair near the limit",
                   "{Fn+F1}=" + repeat(kana, 126) + "\x81\x01" + kana + "a",
                   "skipped : \x81\x01\n",
                   true,
                   {{1, "", repeat(kanaHex, 127) + "61 1E"}}});
}

TEST(Translate, NulBytesInQuotedStretches)
{
    // Converting a literal to std::string stops at its first NUL, so texts that contain one go
    // through with_nul. In a body the NUL is skipped like any untypeable byte. In a key name or
    // chain name it ends the name, and the rest up to the closing sign is dropped without a
    // report: the X of the second row appears nowhere.
    const CompileCase cases[] = {
        {"NUL in a body is skipped and the text goes on",
         with_nul("{Fn+F1}=x\"\0\"y"),
         with_nul("skipped : \0\n"),
         true,
         {{1, "", "78 2D 22 28 22 28 79 15"}}},
        {"NUL ends a key name",
         with_nul("{Fn+F1}={\"\0\"X}a"),
         "skipped : {\"\n",
         true,
         {{1, "", "61 1E"}}},
        {"NUL ends a chain name",
         with_nul("{Fn+F1}={<\"\0\">Fn+F2}"),
         "",
         true,
         {{1, "", "77 77 02 22 00"}}},
        {"spaces kept in a quoted key name",
         "{Fn+F1}={\"a b\"}",
         "skipped : {\"A B\"}\n",
         true,
         {{1, "", ""}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Both limits count the closing sign. A key token has 20 places including its two braces, which
// leaves 18 for the name; a chain name has 40 including '>', which leaves 39. When the last place
// holds something else the name is too long, even if the source ends there; a source that ends
// earlier leaves it not closed.
TEST(Translate, KeyTokenAndChainNameLimits)
{
    const std::string n39(39, 'N');
    // An unknown key name is reported in upper case, while a chain name is stored as written:
    // next.mac gives 6E 65 78 74 2E 6D 61 63. The name belongs to its own token alone, so after
    // {<A>ALT} the call {Fn+F2} has an empty name, 77 77 02 00.
    const CompileCase cases[] = {
        {"key name of 20 characters",
         "{Fn+F1}={ABCDEFGHIJKLMNOPQR}",
         "skipped : {ABCDEFGHIJKLMNOPQR}\n",
         true,
         {{1, "", ""}}},
        {"key name of 21 characters",
         "{Fn+F1}={ABCDEFGHIJKLMNOPQRS}",
         TEXT_KEY_TOO_LONG,
         false,
         {}},
        {"key name raised to upper case",
         "{Fn+F1}={help}",
         "skipped : {HELP}\n",
         true,
         {{1, "", ""}}},
        {"key name ends with the text", "{Fn+F1}={ENT", TEXT_KEY_NOT_CLOSED, false, {}},
        {"only a brace at the end", "{Fn+F1}=a{", TEXT_KEY_NOT_CLOSED, false, {}},
        {"18 characters then the end",
         "{Fn+F1}={" + std::string(18, 'A'),
         TEXT_KEY_NOT_CLOSED,
         false,
         {}},
        {"19 characters then the end",
         "{Fn+F1}={" + std::string(19, 'A'),
         TEXT_KEY_TOO_LONG,
         false,
         {}},
        {"key name too long before the first header",
         "{ABCDEFGHIJKLMNOPQRS}",
         TEXT_KEY_TOO_LONG,
         false,
         {}},
        {"chain name of 39 bytes",
         "{Fn+F1}={<" + n39 + ">Fn+F2}",
         "",
         true,
         {{1, "", "77 77 02 " + repeat("4E ", 39) + "00"}}},
        {"chain name of 40 bytes", "{Fn+F1}={<" + n39 + "N>Fn+F2}", TEXT_CHAIN_TOO_LONG, false, {}},
        {"chain name not closed", "{Fn+F1}={<AB", TEXT_CHAIN_NOT_CLOSED, false, {}},
        {"chain name of 39 bytes then the end",
         "{Fn+F1}={<" + n39,
         TEXT_CHAIN_NOT_CLOSED,
         false,
         {}},
        {"chain name of 40 bytes then the end",
         "{Fn+F1}={<" + n39 + "N",
         TEXT_CHAIN_TOO_LONG,
         false,
         {}},
        {"chain name closed, key name not", "{Fn+F1}={<A>FN+F2", TEXT_KEY_NOT_CLOSED, false, {}},
        {"chain name does not count towards the key name",
         "{Fn+F1}={<" + n39 + ">ABCDEFGHIJKLMNOPQR}",
         "skipped : {ABCDEFGHIJKLMNOPQR}\n",
         true,
         {{1, "", ""}}},
        {"chain name keeps its case",
         "{Fn+F1}={<next.mac>fn+f2}",
         "",
         true,
         {{1, "", "77 77 02 6E 65 78 74 2E 6D 61 63 00"}}},
        {"chain name is emptied after each token",
         "{Fn+F1}={<A>ALT}{Fn+F2}",
         "",
         true,
         {{1, "", "08 7E 08 FE 77 77 02 00"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

TEST(Translate, WholeLongSourceIsTranslated)
{
    // Over 6000 characters of redefinitions and comments; the last definitions still count.
    std::string source;
    // One round is 10 + 2 + 41 + 2 = 55 characters, so 600 rounds give 33000. The line end after
    // the comment must also end the comment, or the next header would be lost.
    for (int i = 0; i < 600; ++i)
        source += "{Fn+F1}=ab\r\n;" + std::string(40, 'c') + "\r\n";
    source += "{Fn+F2}=\"End\",z{Fn+F10}=\"" + std::string(55, 'e') + "\",{ENTER}";
    // Guards the test's own premise: a shorter source would no longer show that the translation
    // reads a long one to its end.
    ASSERT_GT(source.size(), 30000u);
    // Slot 1 holds a and b once, since each of the 600 headers starts its body again and neither
    // line ends nor comments are typed.
    check_compile(
        {"long source",
         source,
         "",
         true,
         {{1, "", "61 1E 62 30"}, {2, "End", "7A 2C"}, {10, std::string(55, 'e'), "0D 1C"}}});
}

}  // namespace
