// The source pre-pass: source bytes to the filtered text, and its run-ending messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "prepass.h"

namespace {

// Each row holds a source and one of two outcomes: the filtered text, or the message that ends the
// run. check() takes an empty printed field to mean that the pre-pass completes, so a refused row
// leaves filtered empty and that field is then not compared. The tables below feed their rows
// through check(), while the last test compares random sources with a second, simpler filter
// written out here.
struct Case {
    const char* label;
    std::string source;
    std::string filtered;  // expected text when the pre-pass completes
    std::string printed;   // expected run-ending message; empty when it completes
};

void check(const Case& c)
{
    SCOPED_TRACE(c.label);
    FilteredText filtered;
    Diagnostics diagnostics;
    bool ok = filter_source(reinterpret_cast<const unsigned char*>(c.source.data()),
                            c.source.size(), filtered, diagnostics);
    EXPECT_EQ(printed_text(diagnostics.printed), c.printed);
    EXPECT_EQ(ok, c.printed.empty());
    if (ok) {
        EXPECT_EQ(describe_difference(c.filtered, std::string(filtered.view())), "");
    }
}

TEST(Prepass, CommentLineEndsAndSpacesInBracesOverThreeLines)
{
    // The first line goes entirely, and so do the later line ends and the spaces in {SHIFT +
    // HOME}. The spaces in both titles and in "Hi there" stay, and the last semicolon is copied
    // because it follows a closing brace, not a line start.
    const std::string source = "; two macros\r\n"
                               "{Fn+F1}=\"Say hi\",Hi there{ENTER}\r\n"
                               "{fn+f2}=\"Shift home\",{SHIFT + HOME};\r\n";
    const std::string expected =
        "{Fn+F1}=\"Say hi\",Hi there{ENTER}{fn+f2}=\"Shift home\",{SHIFT+HOME};";
    // Guards the hand-written literal: a slip in it stops the test here instead of looking like a
    // filter error.
    ASSERT_EQ(expected.size(), 66u);
    check({"three lines, the first a comment", source, expected, ""});
}

TEST(Prepass, CommentsOpenOnlyAtTheStartOfALine)
{
    // NUL, tab, CR and LF are dropped and set the line start; a space is copied and leaves that
    // state as it was. So in "a\t ;note\nb" the tab sets it, the space keeps it, and the semicolon
    // opens a comment, giving "a b". A comment swallows its own line feed and the state stays set,
    // which lets ";a\n;b" vanish completely. Sources with a NUL go through with_nul because a
    // string built from a plain literal would end there.
    const Case cases[] = {
        {"empty source", "", "", ""},
        {"comment at the start of the source", ";note\nab", "ab", ""},
        {"comment after a line feed", "a\n;note\nb", "ab", ""},
        {"comment after a carriage return", "a\r;note\nb", "ab", ""},
        {"comment after a tab mid-line", "x\t;note", "x", ""},
        {"comment after a NUL byte", with_nul("x\0;note\nb"), "xb", ""},
        {"spaces before a comment stay", "  ;note\nx", "  x", ""},
        {"tab then space then comment", "a\t ;note\nb", "a b", ""},
        {"semicolon after a letter is copied", "a;b", "a;b", ""},
        {"semicolon after a letter and a space", "a ;b", "a ;b", ""},
        {"semicolon after a closing brace", "{A};b", "{A};b", ""},
        {"semicolon after an opening brace", "{;}", "{;}", ""},
        {"semicolon after a title", "\"t\";b", "\"t\";b", ""},
        {"second semicolon after a comment's line feed", ";a\n;b\nc", "c", ""},
        {"comment to the end without a line feed", "x\n;no line end", "x", ""},
        {"quote and brace in a comment are not seen", ";\"{\n a b", " a b", ""},
        {"line feed consumed by the comment keeps line start", ";a\n;b", "", ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Prepass, CommentLengthLimit)
{
    // The count starts after the semicolon and includes a carriage return but not the line feed.
    // 79 is the most that passes, so before CRLF there is room for just 78 characters: 79 plus the
    // CR makes 80 and is refused. The end of the source gives no extra room.
    const Case cases[] = {
        {"79 characters then LF", ";" + repeat("c", 79) + "\nx", "x", ""},
        {"80 characters then LF", ";" + repeat("c", 80) + "\nx", "", TEXT_COMMENT_TOO_LONG},
        {"78 characters then CRLF", ";" + repeat("c", 78) + "\r\nx", "x", ""},
        {"79 characters then CRLF", ";" + repeat("c", 79) + "\r\nx", "", TEXT_COMMENT_TOO_LONG},
        {"79 characters at the end", ";" + repeat("c", 79), "", ""},
        {"80 characters at the end", ";" + repeat("c", 80), "", TEXT_COMMENT_TOO_LONG},
        {"far too long", ";" + repeat("c", 200) + "\n", "", TEXT_COMMENT_TOO_LONG},
        {"a later line counts on its own", ";" + repeat("c", 79) + "\n;" + repeat("d", 79) + "\nz",
         "z", ""},
        {"a quote inside a long comment is no title", ";\"" + repeat("c", 78) + "\nx", "x", ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Prepass, SpacesAndBraces)
{
    // Being inside braces is one flag, not a depth. In "{a {b} c}" the second opening brace
    // changes nothing and the first closing brace clears the flag, so the space before c is kept.
    // Comments and titles leave the flag untouched, which is why spaces are still dropped after
    // them.
    const Case cases[] = {
        {"spaces inside braces dropped", "{SHIFT + F3} x", "{SHIFT+F3} x", ""},
        {"spaces outside kept", "a  b ", "a  b ", ""},
        {"braces do not nest", "{a {b} c}", "{a{b} c}", ""},
        {"closing brace without opening", "} a", "} a", ""},
        {"unclosed brace drops the rest of the spaces", "{a b\nc d", "{abcd", ""},
        {"line ends inside braces dropped", "{A\r\nB}", "{AB}", ""},
        {"a comment inside braces leaves them open", "{A\n;c}\nB C}", "{ABC}", ""},
        {"title inside braces keeps its spaces", "{\"a b\"}", "{\"a b\"}", ""},
        {"title does not end the braces", "{a\"x\" b}", "{a\"x\"b}", ""},
        {"brace in a title does not open braces", "\"{\" a", "\"{\" a", ""},
        {"closing brace in a title does not close", "{\"}\" a}", "{\"}\"a}", ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Prepass, TitlesAreCopiedVerbatim)
{
    // The longest title accepted, not counting its quotes; the rows below step one past it.
    const std::string title55 = repeat("t", 55);
    // Two refusals meet at the end of the source. With 55 characters and no closing quote the
    // title is reported as not closed; with 56 the length limit is reached first and decides the
    // message.
    const Case cases[] = {
        {"empty title", "\"\"", "\"\"", ""},
        {"line ends and tabs kept", "\"a\r\n\tb\"", "\"a\r\n\tb\"", ""},
        {"braces and semicolon kept", "\"{;}\"", "\"{;}\"", ""},
        {"NUL kept", with_nul("\"a\0b\""), with_nul("\"a\0b\""), ""},
        {"semicolon at line start inside a title", "\";x\"", "\";x\"", ""},
        {"55 characters accepted", "\"" + title55 + "\"", "\"" + title55 + "\"", ""},
        {"56 characters refused", "\"" + title55 + "t\"", "", TEXT_TITLE_TOO_LONG},
        {"56 characters at the end refused as too long", "\"" + title55 + "t", "",
         TEXT_TITLE_TOO_LONG},
        {"55 characters at the end not closed", "\"" + title55, "", TEXT_TITLE_NOT_CLOSED},
        {"unclosed title", "{Fn+F1}=\"abc", "", TEXT_TITLE_NOT_CLOSED},
        {"a lone quote", "\"", "", TEXT_TITLE_NOT_CLOSED},
        {"comment cannot follow a title directly", "\"t\";c", "\"t\";c", ""},
        {"line start set again after a title", "\"t\"\n;c\nx", "\"t\"x", ""},
    };
    for (const Case& c : cases)
        check(c);
}

// Titles copied a word at a time up to the very end of a source held in a buffer of its exact
// size, where a read past the end would show under the sanitizers.
TEST(Prepass, TitlesThatEndTheSourceAreReadWithinIt)
{
    const std::string sources[] = {"a b\"abcdefg\"", "a b\"\"\"abcd\"\"\"", "\"abcdefg\"",
                                   "\n \"abcdefg\"", "ab\"abcdef\"\"\""};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const std::vector<unsigned char> bytes(source.begin(), source.end());
        std::vector<unsigned char> out(bytes.size());
        std::size_t length = 0;
        Diagnostics diagnostics;
        ASSERT_TRUE(filter_source(bytes.data(), bytes.size(), out.data(), length, diagnostics));
        const std::string expected = source[0] == '\n' ? source.substr(1) : source;
        EXPECT_EQ(std::string(out.begin(), out.begin() + length), expected);
    }
}

TEST(Prepass, ControlAndHighBytesAreData)
{
    std::string controls;
    // The range leaves out NUL, and the condition leaves out tab, LF and CR, because the pre-pass
    // drops those four. The 28 bytes that remain must come out unchanged.
    for (int b = 0x01; b <= 0x1F; ++b)
        if (b != 0x09 && b != 0x0A && b != 0x0D)
            controls.push_back(static_cast<char>(b));
    // The literals are split after the hexadecimal escape because b is itself a hex digit and
    // would otherwise be read as part of the escape.
    const Case cases[] = {
        {"0x1A does not end the input",
         "a\x1A"
         "b",
         "a\x1A"
         "b",
         ""},
        {"0xFF does not end the input",
         "a\xFF"
         "b",
         "a\xFF"
         "b",
         ""},
        {"control bytes copied", controls, controls, ""},
        {"NUL bytes dropped", with_nul("a\0\0b"), "ab", ""},
        {"high bytes copied", "\x80\xA0\xFE", "\x80\xA0\xFE", ""},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(Prepass, LongSourceIsFilteredCompletely)
{
    std::string source;
    std::string expected;
    for (int line = 0; line < 400; ++line) {
        // Each round adds 63 comment bytes and a 10-byte line, of which 7 bytes survive, so
        // dropped and copied stretches alternate over the whole length.
        source += ";" + repeat("c", 60) + "\r\n";
        source += "ab {X Y}\r\n";
        expected += "ab {XY}";
    }
    // A title of the greatest length ends exactly at the end of the source, so its closing quote
    // is the last byte read.
    source += "\"" + repeat("t", 55) + "\"";
    expected += "\"" + repeat("t", 55) + "\"";
    ASSERT_GT(source.size(), 25000u);
    check({"about 28000 bytes", source, expected, ""});
    // One unbroken run in which nothing is dropped.
    check({"6000 copied bytes", repeat("a", 6000), repeat("a", 6000), ""});
}

TEST(Prepass, TitleFarIntoALongSourceIsStillScanned)
{
    // The message can appear only if scanning goes on past the long run of plain letters.
    check({"6000 letters then an unclosed title", repeat("a", 6000) + "\"x", "",
           TEXT_TITLE_NOT_CLOSED});
    check({"6000 letters then a long comment", repeat("a", 6000) + "\n;" + repeat("c", 80), "",
           TEXT_COMMENT_TOO_LONG});
}

// The case table read byte by byte, one byte at a time, with none of the runs that the
// pre-pass copies at once: what the pre-pass must give for every source.
bool filter_byte_by_byte(const std::string& source, std::string& filtered)
{
    // The start of the source counts as a line start, so a comment may open at its first byte.
    bool atLineStart = true;
    bool insideBraces = false;
    std::size_t pos = 0;
    while (pos < source.size()) {
        // pos already points past c here, so the title and comment loops below begin with the byte
        // after the quote or semicolon.
        const char c = source[pos++];
        if (c == '\0' || c == '\t' || c == '\n' || c == '\r') {
            atLineStart = true;
        } else if (c == ' ') {
            // atLineStart is deliberately left alone: spaces between a line start and a semicolon
            // do not stop the comment from opening.
            if (!insideBraces)
                filtered += ' ';
        } else if (c == '"') {
            atLineStart = false;
            filtered += '"';
            // count is the number of title characters copied so far. A quote read at count 55
            // closes the longest title; a 56th character brings count to 56 and the title is
            // refused.
            for (std::size_t count = 0;; ++count) {
                // The end test must come before source[pos] is read. Both refusals give the same
                // false, so the two messages are told apart in the tables above, not here.
                if (pos == source.size() || count == 56)
                    return false;
                filtered += source[pos];
                if (source[pos++] == '"')
                    break;
            }
        } else if (c == ';' && atLineStart) {
            for (std::size_t count = 0;; ++count) {
                // Tested before the end of the source, so 80 characters are refused even when
                // nothing follows them.
                if (count == 80)
                    return false;
                // The size test comes first, so no byte is read past the end. The line feed is
                // consumed here with atLineStart still true, and the next line may be a comment
                // too.
                if (pos == source.size() || source[pos++] == '\n')
                    break;
            }
        } else {
            insideBraces = c == '{' ? true : c == '}' ? false : insideBraces;
            atLineStart = false;
            filtered += c;
        }
    }
    return true;
}

// Sources made of the bytes that matter to the pre-pass and long runs of the others, so that
// runs copied a word at a time meet every kind of byte at every place in a word.
TEST(Prepass, GivesWhatTheCaseTableGivesByteByByte)
{
    const std::string pieces[] = {"{",
                                  "}",
                                  "\"",
                                  ";",
                                  " ",
                                  "\t",
                                  "\r\n",
                                  std::string(1, '\0'),
                                  "\x01",
                                  "\x01#",
                                  "!",
                                  "\x7f",
                                  "y}",
                                  "|",
                                  " ~",
                                  "{ a  b }",
                                  "a",
                                  "Shift+Up",
                                  "{Enter}",
                                  "{ctrl + home}",
                                  "abcdefghijklmnop",
                                  "\x81\x40",
                                  ";comment\n",
                                  "\"title\""};
    std::uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string source;
        const std::size_t count = next() % 24;
        for (std::size_t i = 0; i < count; ++i)
            source += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        std::string expected;
        const bool completes = filter_byte_by_byte(source, expected);
        // In a buffer of its own, and in place, as a converted source is filtered.
        Diagnostics diagnostics;
        FilteredText filtered;
        const bool ok = filter_source(reinterpret_cast<const unsigned char*>(source.data()),
                                      source.size(), filtered, diagnostics);
        std::vector<unsigned char> inPlace(source.begin(), source.end());
        std::size_t length = 0;
        Diagnostics again;
        const bool okInPlace =
            filter_source(inPlace.data(), inPlace.size(), inPlace.data(), length, again);
        ASSERT_EQ(ok, completes) << "source: " << source;
        ASSERT_EQ(okInPlace, completes) << "source: " << source;
        if (completes) {
            ASSERT_EQ(describe_difference(expected, std::string(filtered.view())), "")
                << "source: " << source;
            ASSERT_EQ(describe_difference(expected,
                                          std::string(inPlace.begin(), inPlace.begin() + length)),
                      "")
                << "source in place: " << source;
        }
    }
}

}  // namespace
