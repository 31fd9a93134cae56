// mirvane with a code page: the rendered text (typed characters, titles, chain names) turned
// from the palmtop's bytes into UTF-8, compared with the characters written out and with
// iconv's conversion of the text rendered without the option; the bytes that have no
// character; the annotated listing; and a double-byte character split between two blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "dump.h"
#include "expected_messages.h"
#include "iconv_text.h"
#include "macro_files.h"
#include "render_file.h"

namespace {

const char* const PAGES[] = {"437", "850", "932"};

// "" is no code page. The bytes are copied into a buffer of exactly their size, so that the
// sanitizer build sees any read past the end of the file.
RenderResult render_in(const std::string& page, const std::string& file)
{
    RenderOptions options;
    options.codePage = page.empty() ? nullptr : find_code_page(page);
    const std::vector<unsigned char> bytes = as_bytes(file);
    return render_file(bytes.data(), bytes.size(), "IN.MAC", options);
}

RenderResult dump_in(const std::string& page, const std::string& file)
{
    RenderOptions options;
    options.codePage = page.empty() ? nullptr : find_code_page(page);
    const std::vector<unsigned char> bytes = as_bytes(file);
    return dump_file(bytes.data(), bytes.size(), bytes.size(), "IN.MAC", options);
}

// Typed characters as a body: each byte with a scan code that the plain-byte rule drops (00
// keeps every byte from 0x20 on out of the lookup class and off the chain mark).
std::string typed(const std::string& bytes)
{
    std::string body;
    for (char c : bytes) {
        body += c;
        body += '\0';
    }
    return body;
}

const std::string ENTER = hex_bytes("0D 1C");
const std::string SPACE = hex_bytes("20 39");

std::string chain(char number, const std::string& name)
{
    return "\x77\x77" + std::string(1, number) + name + std::string(1, '\0');
}

// The text of one macro: its header line, body text and line ends.
std::string macro_text(int slot, const std::string& title, const std::string& body)
{
    return "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\",\n" + body + "\r\n\r\n";
}

// One line of the listing: offset, the bytes in hex in a column of 48, then the meaning.
std::string listing_line(const char* offset, const std::string& hex, const std::string& meaning)
{
    const std::string bytes = hex.empty() ? "" : hex + " ";
    return std::string(offset) + "  " + bytes + std::string(48 - bytes.size(), ' ') + " " + meaning;
}

struct RenderCase {
    const char* label;
    const char* page;
    std::string file;
    std::string text;  // in UTF-8
};

TEST(CodePageRender, TypedTextTitlesAndChainNamesInUtf8)
{
    const RenderCase cases[] = {
        {"437: accented letters, currency signs and box drawing", "437",
         macro_file({{1, "\x82t\x82", typed("\x82\x81\x9C\x9D\xDA\xC4\xBF")}}),
         macro_text(1, "\xC3\xA9t\xC3\xA9",
                    "\xC3\xA9\xC3\xBC\xC2\xA3\xC2\xA5\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90")},
        {"850: the same bytes, 0x9D is O with stroke", "850",
         macro_file({{1, "\x82t\x82", typed("\x82\x81\x9C\x9D\xDA\xC4\xBF")}}),
         macro_text(1, "\xC3\xA9t\xC3\xA9",
                    "\xC3\xA9\xC3\xBC\xC2\xA3\xC3\x98\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90")},
        {"850: yen is 0xBE, currency sign 0xCF", "850", macro_file({{1, "", typed("\xBE\xCF")}}),
         macro_text(1, "", "\xC2\xA5\xC2\xA4")},
        {"437: a chain name with umlauts", "437", macro_file({{3, "", chain(2, "\x8E\x99.MAC")}}),
         macro_text(3, "", "{<\xC3\x84\xC3\x96.MAC>Fn+F2}")},
        {"437: the bytes without a row: 0xF0 to 0xF2 in a title", "437",
         macro_file({{1, "\xF0\xF1\xF2", ""}}),
         macro_text(1, "\xE2\x89\xA1\xC2\xB1\xE2\x89\xA5", "")},
        {"437: control bytes and 0x7F are characters of their own", "437",
         macro_file({{1, "\x01\x1A\x7F", typed("\x7F")}}), macro_text(1, "\x01\x1A\x7F", "\x7F")},
        {"850: 0xFF is the no-break space", "850", macro_file({{1, "\xFF", ""}}),
         macro_text(1, "\xC2\xA0", "")},
        {"932: a Japanese title, typed text and half-width kana", "932",
         macro_file({{1, "\x93\xFA\x96\x7B", typed("\x93\xFA\x8C\xEA\xB1")}}),
         macro_text(1, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE8\xAA\x9E\xEF\xBD\xB1")},
        {"932: a Japanese chain name", "932", macro_file({{2, "", chain(3, "\x93\xFA.MAC")}}),
         macro_text(2, "", "{<\xE6\x97\xA5.MAC>Fn+F3}")},
        {"932: 0x5C is the backslash and 0x7E the tilde", "932",
         macro_file({{1, "\x5C", typed("\x5C\x7E")}}), macro_text(1, "\\", "\\~")},
        {"932: a pair with a space for second byte only in a title", "932",
         macro_file({{1, "\x81\x40", ""}}), macro_text(1, "\xE3\x80\x80", "")},
        {"932: a lead byte before a key name joins its brace", "932",
         macro_file({{1, "", typed("\x81") + ENTER}}),
         macro_text(1, "",
                    "\xEF\xBC\x8B"
                    "Enter}")},
        {"932: pairs that decode to one character", "932",
         macro_file({{1, "\xED\x40\xFA\x5C", typed("\x87\x90\x81\xE0")}}),
         macro_text(1, "\xE7\xBA\x8A\xE7\xBA\x8A", "\xE2\x89\x92\xE2\x89\x92")},
        {"932: the first user-defined pair", "932", macro_file({{1, "\xF0\x40", ""}}),
         macro_text(1, "\xEE\x80\x80", "")},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.label);
        const RenderResult got = render_in(c.page, c.file);
        EXPECT_EQ(got.printed, "");
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(describe_difference(c.text, got.text), "");
    }
}

TEST(CodePageRender, WithoutTheOptionBytesAreWrittenAsTheyAre)
{
    const std::string file =
        macro_file({{1, "\x82\x93", typed("\x80\xA0\xFF\x93") + SPACE}, {2, "", chain(1, "\xFD")}});
    const RenderResult got = render_in("", file);
    EXPECT_EQ(got.printed, "");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(describe_difference(macro_text(1, "\x82\x93", "\x80\xA0\xFF\x93 ") +
                                      macro_text(2, "", "{<\xFD>Fn+F1}"),
                                  got.text),
              "");
}

// A byte of the text that has no character in 932 ends the run: the first such byte, a lead
// byte counting as none when the byte after it makes no character with it. Nothing is kept.
TEST(CodePageRender, BytesWithoutACharacterIn932)
{
    struct Case {
        const char* label;
        std::string file;
        const char* byte;  // its hex digits in the message
    };
    const Case cases[] = {
        {"typed 0x80", macro_file({{1, "", typed("\x80")}}), "80"},
        {"typed 0xA0", macro_file({{1, "", typed("\xA0")}}), "A0"},
        {"typed 0xFD", macro_file({{1, "", typed("\xFD")}}), "FD"},
        {"typed 0xFE", macro_file({{1, "", typed("\xFE")}}), "FE"},
        {"typed 0xFF", macro_file({{1, "", typed("\xFF")}}), "FF"},
        {"in a title", macro_file({{1, "ab\xFD", ""}}), "FD"},
        {"in a chain name", macro_file({{1, "", chain(2, "A\xA0")}}), "A0"},
        {"a lead byte at the end of a body, before its line end",
         macro_file({{1, "", typed("x\x93")}}), "93"},
        {"a lead byte at the end of a title, before its quote", macro_file({{1, "\x93", ""}}),
         "93"},
        {"a lead byte at the end of a chain name, before its '>'",
         macro_file({{1, "", chain(2, "\x93")}}), "93"},
        {"a lead byte before a space", macro_file({{1, "", typed("\x81") + SPACE}}), "81"},
        {"a lead byte before 0x7F", macro_file({{1, "", typed("\x81\x7F")}}), "81"},
        {"a pair nothing is assigned to", macro_file({{1, "", typed("\x85\x40")}}), "85"},
        {"a gap in a row", macro_file({{1, "", typed("\x81\xAD")}}), "81"},
        {"the first of two: the title comes before the body",
         macro_file({{1, "\xFD", typed("\xA0")}}), "FD"},
        {"in the second macro, after a first that converts",
         macro_file({{1, "\x93\xFA", ""}, {2, "", typed("\xFF")}}), "FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RenderResult got = render_in("932", c.file);
        EXPECT_EQ(got.printed, text_no_character(c.byte, 932));
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.text, "");
        // Without the option the same file renders.
        const RenderResult plain = render_in("", c.file);
        EXPECT_TRUE(plain.ok);
        EXPECT_EQ(plain.printed, "");
    }
}

TEST(CodePageRender, TruncationIsReportedEvenAfterAByteWithoutACharacter)
{
    const std::string file = file_with_directory("00 02 00  00 09 00", "A0 00  41 00");
    const RenderResult got = render_in("932", file);
    EXPECT_EQ(got.printed, text_truncated("IN.MAC"));
    EXPECT_FALSE(got.ok);
}

// Once a byte without a character is found, the rest of the text is not made, only walked:
// an item past the end of the file, many blocks of text later, still refuses the file first;
// otherwise the first such byte is the one named. The text kept, only checked, and written as
// it is made.
TEST(CodePageRender, TextPastAByteWithoutACharacterIsStillWalkedToItsEnd)
{
    const std::string body =
        typed("\xA0") + repeat(ENTER + chain(2, "A"), 6000) + typed("\x80");  // 16 text blocks
    const std::string whole = macro_file({{1, "", body}, {2, "T", repeat(ENTER, 10)}});
    const std::string cut = whole.substr(0, whole.size() - 1);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way == 0 ? "kept" : way == 1 ? "only checked" : "written as made");
        for (const std::string* file : {&whole, &cut}) {
            RenderOptions options;
            options.codePage = find_code_page("932");
            options.keepLimit = way == 1 ? 0 : SIZE_MAX;
            std::FILE* stream = way == 2 ? std::tmpfile() : nullptr;
            ASSERT_TRUE(way != 2 || stream != nullptr);
            options.textStream = stream;
            const std::vector<unsigned char> bytes = as_bytes(*file);
            const RenderResult got = render_file(bytes.data(), bytes.size(), "IN.MAC", options);
            if (stream != nullptr)
                std::fclose(stream);
            EXPECT_FALSE(got.ok);
            EXPECT_EQ(got.printed,
                      file == &whole ? text_no_character("A0", 932) : text_truncated("IN.MAC"));
        }
    }
}

#ifdef TEST_HAS_ICONV

// Every page: the text is iconv's conversion of the text rendered without the option; where
// iconv stops, mirvane names the byte it stopped at.
TEST(CodePageRender, TextIsIconvsConversionOfTheTextWithoutTheOption)
{
    std::string everyByte;  // 0x00 to 0xFF but the quote, in two titles
    for (int b = 0; b < 256; ++b)
        if (b != '"')
            everyByte += static_cast<char>(b);
    std::string upperHalf;  // typed 0x80 to 0xFF
    for (int b = 0x80; b < 0x100; ++b)
        upperHalf += static_cast<char>(b);
    struct Case {
        const char* label;
        std::string file;
    };
    const Case cases[] = {
        {"every byte but the quote in titles",
         macro_file({{1, everyByte.substr(0, 128), ""}, {2, everyByte.substr(128), ""}})},
        {"the upper half typed", macro_file({{1, "", typed(upperHalf)}})},
        {"Japanese text, kana and symbols",
         macro_file({{1, "\x93\xFA\x96\x7B", typed("\x93\xFA\x8C\xEA\xB1\x81\x7D\x82\x60\x5C")},
                     {10, "\xEE\xEF", typed("\xFA\x40\x87\x54") + chain(2, "\x93\xFA.MAC")}})},
        {"accented letters", macro_file({{1, "\x82t\x82", typed("caf\x82 \x81") + ENTER}})},
        {"key names and a chain call", macro_file({{5, "K", ENTER + chain(10, "B.MAC")}})},
        {"a lead byte before a key name", macro_file({{1, "", typed("\x93") + ENTER}})},
        {"a lead byte at the end of a body", macro_file({{1, "", typed("\x93")}})},
    };
    for (const char* page : PAGES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(page) + ": " + c.label);
            const RenderResult plain = render_in("", c.file);
            ASSERT_TRUE(plain.ok);
            const IconvResult converted =
                iconv_text("UTF-8", (std::string("CP") + page).c_str(), plain.text);
            const RenderResult got = render_in(page, c.file);
            if (converted.ok) {
                EXPECT_EQ(got.printed, "");
                EXPECT_TRUE(got.ok);
                EXPECT_EQ(describe_difference(converted.text, got.text), "");
            } else {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02X",
                              static_cast<unsigned char>(plain.text[converted.stoppedAt]));
                EXPECT_EQ(got.printed, text_no_character(hex, std::stoi(page)));
                EXPECT_FALSE(got.ok);
            }
        }
    }
}

#endif  // TEST_HAS_ICONV

// The text is converted block by block: a lead byte that ends one block finds its trail at
// the start of the next. The header line and 9360 "{Enter}" take 65532 bytes; the lead byte
// then falls before, at and after the end of the first 64 KiB block.
TEST(CodePageRender, DoubleByteCharacterAcrossTheEndOfATextBlock)
{
    for (std::size_t letters = 2; letters <= 4; ++letters) {
        SCOPED_TRACE(std::to_string(letters) + " letters before the lead byte");
        const std::string keys = repeat(ENTER, 9360);
        const std::string file =
            macro_file({{1, "", keys + typed(std::string(letters, 'A') + "\x93\xFA")}});
        const RenderResult got = render_in("932", file);
        EXPECT_EQ(got.printed, "");
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(describe_difference(macro_text(1, "",
                                                 repeat("{Enter}", 9360) +
                                                     std::string(letters, 'A') + "\xE6\x97\xA5"),
                                      got.text),
                  "");

        const std::string bad =
            macro_file({{1, "", keys + typed(std::string(letters, 'A') + "\x93") + SPACE}});
        EXPECT_EQ(render_in("932", bad).printed, text_no_character("93", 932));
    }
}

// The listing shows titles, typed characters and chain names in UTF-8; a byte without a
// character is U+FFFD in a title or chain name, and a note when typed. It is never refused.
TEST(CodePageRender, DumpShowsCharactersInUtf8)
{
    struct Case {
        const char* label;
        const char* page;
        std::string file;
        std::vector<std::string>
            lines;  // the lines after the directory, "end of the data" left out
    };
    const Case cases[] = {
        {"437: a title and typed letters",
         "437",
         macro_file({{1, "\x82t\x82", typed("\x82\xC4")}}),
         {listing_line("000022", "82 74 82", "Fn+F1 title \"\xC3\xA9t\xC3\xA9\""),
          listing_line("000025", "82 00", "\xC3\xA9  typed"),
          listing_line("000027", "C4 00", "\xE2\x94\x80  typed")}},
        {"850: the same byte, another character",
         "850",
         macro_file({{1, "", typed("\x9D")}}),
         {listing_line("000022", "", "Fn+F1 title \"\""),
          listing_line("000022", "9D 00", "\xC3\x98  typed")}},
        {"932: a pair typed as two items, half-width kana, a chain name",
         "932",
         macro_file({{1, "\x93\xFA", typed("\x93\xFA\xB1") + chain(2, "\x93\xFA")}}),
         {listing_line("000022", "93 FA", "Fn+F1 title \"\xE6\x97\xA5\""),
          listing_line("000024", "93 00", "\xE6\x97\xA5  typed, first byte"),
          listing_line("000026", "FA 00", "typed, second byte"),
          listing_line("000028", "B1 00", "\xEF\xBD\xB1  typed"),
          listing_line("00002A", "77 77 02 93 FA 00",
                       "{<\xE6\x97\xA5>Fn+F2}  calls Fn+F2 of \xE6\x97\xA5")}},
        {"932: bytes without a character",
         "932",
         macro_file({{1, "\x93", typed("\xA0\x93") + ENTER + chain(2, "\xFD")}}),
         {listing_line("000022", "93", "Fn+F1 title \"\xEF\xBF\xBD\""),
          listing_line("000023", "A0 00", "byte 0xA0, no character in code page 932"),
          listing_line("000025", "93 00", "byte 0x93, no character in code page 932"),
          listing_line("000027", "0D 1C", "{Enter}"),
          listing_line("000029", "77 77 02 FD 00",
                       "{<\xEF\xBF\xBD>Fn+F2}  calls Fn+F2 of \xEF\xBF\xBD")}},
        {"no code page: bytes above 0x7E as \\xNN",
         "",
         macro_file({{1, "\x93", typed("\x93\xFA")}}),
         {listing_line("000022", "93", "Fn+F1 title \"\\x93\""),
          listing_line("000023", "93 00", "\\x93  typed"),
          listing_line("000025", "FA 00", "\\xFA  typed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RenderResult got = dump_in(c.page, c.file);
        EXPECT_EQ(got.printed, "");
        ASSERT_TRUE(got.ok);
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < got.text.size()) {
            const std::size_t end = got.text.find('\n', at);
            lines.push_back(got.text.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(lines.size(), 12 + c.lines.size() + 1);  // header, directory, items, end
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines[12 + i], c.lines[i]);
    }
}

}  // namespace
