// mirvane --dump on the built program: the annotated listing of the README's worked example and
// of every kind of body item, the summary of the bytes after the data, the refusals of files it
// cannot read, and the output naming and nothing-lost rules it shares with rendering.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "stream_case.h"

namespace {

const std::string OLD = "former contents\n";

// One line of the listing: the offset in six hexadecimal digits, two spaces, the bytes in
// hexadecimal, and the meaning from column 57 on.
std::string line(std::size_t offset, const std::string& hex, const std::string& meaning)
{
    char start[16];
    std::snprintf(start, sizeof start, "%06zX  ", offset);
    std::string text = start + hex;
    if (!meaning.empty()) {
        text.resize(56, ' ');
        text += ' ' + meaning;
    }
    return text + "\n";
}

// The signature, bytes 2 and 3, and the ten directory entries, each as "TT LL HH" and its
// meaning.
std::string head(const std::string& headerBytes, const std::vector<std::string>& entries)
{
    std::string text = line(0, "53 4D", "signature SM");
    text += line(2, headerBytes, "header bytes, not examined");
    for (std::size_t slot = 0; slot < 10; ++slot) {
        const std::string& entry = slot < entries.size() ? entries[slot] : "";
        const std::string meaning = "Fn+F" + std::to_string(slot + 1) + ": ";
        if (entry.empty())
            text += line(4 + 3 * slot, "00 00 00", meaning + "empty");
        else
            text += line(4 + 3 * slot, entry.substr(0, 8), meaning + entry.substr(10));
    }
    return text;
}

std::string end_line(std::size_t offset, const std::string& what)
{
    return line(offset, "end of the data: " + what, "");
}

// README, "A worked example": the source, the 89 bytes of demo.MAC in its table, and the
// listing of those bytes.
const std::string DEMO_SOURCE =
    "; Fn+F1 types a greeting on a line of its own.\n"
    "{Fn+F1}=\"Hello\",Hello{ENTER}\n"
    "; Fn+F3 cuts the two lines above the cursor, then runs Fn+F1 of NOTES.MAC.\n"
    "{Fn+F3}=\"Cut two lines\",{Home}{Shift+Up}{Shift+Up}{CUT}{<NOTES.MAC>Fn+F1}\n";

const std::string DEMO_FILE = hex_bytes("53 4D 0B 0E  05 0C 00  00 00 00  0D 19 00"
                                        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                        "  00 00 00 00 00 00"
                                        "  48 65 6C 6C 6F"
                                        "  48 23 65 12 6C 26 6C 26 6F 18"
                                        "  0D 1C"
                                        "  43 75 74 20 74 77 6F 20 6C 69 6E 65 73"
                                        "  00 47"
                                        "  83 7E 38 48 38 48 83 FE"
                                        "  00 D4"
                                        "  77 77 01 4E 4F 54 45 53 2E 4D 41 43 00");

std::string demo_items()
{
    return head("0B 0E", {"05 0C 00  title 5 bytes, body 12 bytes", "",
                          "0D 19 00  title 13 bytes, body 25 bytes"}) +
           line(0x22, "48 65 6C 6C 6F", "Fn+F1 title \"Hello\"") + line(0x27, "48 23", "H  typed") +
           line(0x29, "65 12", "e  typed") + line(0x2B, "6C 26", "l  typed") +
           line(0x2D, "6C 26", "l  typed") + line(0x2F, "6F 18", "o  typed") +
           line(0x31, "0D 1C", "{Enter}") +
           line(0x33, "43 75 74 20 74 77 6F 20 6C 69 6E 65 73", "Fn+F3 title \"Cut two lines\"") +
           line(0x40, "00 47", "{Home}") + line(0x42, "83 7E", "Shift bracket opens") +
           line(0x44, "38 48", "{Shift+Up}") + line(0x46, "38 48", "{Shift+Up}") +
           line(0x48, "83 FE", "Shift bracket closes") + line(0x4A, "00 D4", "{Cut}") +
           line(0x4C, "77 77 01 4E 4F 54 45 53 2E 4D 41 43 00",
                "{<NOTES.MAC>Fn+F1}  calls Fn+F1 of NOTES.MAC");
}

const std::string DEMO_DUMP = demo_items() + end_line(0x59, "nothing follows");

TEST(Dump, TheReadmeExampleCompilesToTheBytesOfItsTable)
{
    ASSERT_EQ(DEMO_FILE.size(), 89u);
    expect_streams(kastrel_path(), {"kastrel demo.txt",
                                    {{"demo.txt", DEMO_SOURCE}},
                                    {"demo.txt"},
                                    NO_INPUT,
                                    "",
                                    "",
                                    0,
                                    {{"demo.txt", DEMO_SOURCE}, {"demo.MAC", DEMO_FILE}}});
}

TEST(Dump, TheReadmeExampleLineByLine)
{
    const Files demo = {{"demo.MAC", DEMO_FILE}};
    const Files old = {{"demo.MAC", DEMO_FILE}, {"demo.TXT", OLD}};
    const Files written = {{"demo.MAC", DEMO_FILE}, {"demo.TXT", DEMO_DUMP}};
    // clang-format off
    expect_mirvane({
        {"to standard output", demo, {"--dump", "demo.MAC", "-"}, NO_INPUT, DEMO_DUMP, "", 0,
         demo},
        {"from standard input", {}, {"-", "--dump"}, DEMO_FILE, DEMO_DUMP, "", 0, {}},
        {"one name: demo.TXT, as for rendering", demo, {"demo", "--dump"}, NO_INPUT, "", "", 0,
         written},
        {"an existing demo.TXT is replaced", old, {"--dump", "demo"}, NO_INPUT, "", "", 0,
         written},
        {"two names: the second exactly", demo, {"--dump", "demo", "listing"}, NO_INPUT, "", "", 0,
         {{"demo.MAC", DEMO_FILE}, {"listing", DEMO_DUMP}}},
        {"standard input to a named output", {}, {"--dump", "-", "listing"}, DEMO_FILE, "", "", 0,
         {{"listing", DEMO_DUMP}}},
    });
    // clang-format on
}

TEST(Dump, FilesThatCannotBeReadAreRefusedAsForRendering)
{
    const std::string cutInData = DEMO_FILE.substr(0, 60);
    const std::string cutInChain = DEMO_FILE.substr(0, 88);
    const std::string cutInDirectory = DEMO_FILE.substr(0, 20);
    const Files t = {{"t.MAC", cutInData}, {"t.TXT", OLD}};
    const Files c = {{"c.MAC", cutInChain}};
    const Files d = {{"d.MAC", cutInDirectory}};
    const Files x = {{"x.MAC", "hello\r\n"}, {"x.TXT", OLD}};
    // clang-format off
    expect_mirvane({
        {"cut in the data: nothing written, t.TXT kept", t, {"--dump", "t"}, NO_INPUT,
         text_truncated("t.MAC"), "", 1, t},
        {"cut in the data, to standard output", t, {"--dump", "t", "-"}, NO_INPUT, "",
         text_truncated("t.MAC"), 1, t},
        {"cut in the data, from standard input", {}, {"--dump", "-"}, cutInData, "",
         text_truncated("-"), 1, {}},
        {"cut in the last chain record", c, {"--dump", "c.MAC", "-"}, NO_INPUT, "",
         text_truncated("c.MAC"), 1, c},
        {"cut in the directory", d, {"--dump", "d"}, NO_INPUT, text_truncated("d.MAC"), "", 1, d},
        {"not a macro file: x.TXT kept", x, {"--dump", "x"}, NO_INPUT, text_not_macro_file("x.MAC"),
         "", 1, x},
        {"one byte", {}, {"--dump", "-"}, "S", "", text_not_macro_file("-"), 1, {}},
        {"empty", {}, {"--dump", "-"}, "", "", text_not_macro_file("-"), 1, {}},
    });
    // clang-format on
}

TEST(Dump, BytesAfterTheDataAreCountedNotRead)
{
    const std::string three = DEMO_FILE + "xyz";
    const std::string one = DEMO_FILE + "x";
    // More than the renderer ever reads of a file.
    const std::string long_ = DEMO_FILE + std::string(700000, '\0');
    const std::string allEmpty = hex_bytes("53 4D 00 FF") + std::string(30, '\0');
    // clang-format off
    expect_mirvane({
        {"three bytes", {{"m.MAC", three}}, {"--dump", "m", "-"}, NO_INPUT,
         demo_items() + end_line(0x59, "3 more bytes not read"), "", 0, {{"m.MAC", three}}},
        {"one byte", {{"m.MAC", one}}, {"--dump", "m", "-"}, NO_INPUT,
         demo_items() + end_line(0x59, "1 more byte not read"), "", 0, {{"m.MAC", one}}},
        {"three bytes through standard input", {}, {"--dump", "-"}, three,
         demo_items() + end_line(0x59, "3 more bytes not read"), "", 0, {}},
        {"a long file", {{"m.MAC", long_}}, {"--dump", "m", "-"}, NO_INPUT,
         demo_items() + end_line(0x59, "700000 more bytes not read"), "", 0, {{"m.MAC", long_}}},
        {"a long file through standard input", {}, {"--dump", "-"}, long_,
         demo_items() + end_line(0x59, "700000 more bytes not read"), "", 0, {}},
        {"all slots empty, other header bytes", {{"e.MAC", allEmpty}}, {"--dump", "e", "-"},
         NO_INPUT, head("00 FF", {}) + end_line(0x22, "nothing follows"), "", 0,
         {{"e.MAC", allEmpty}}},
    });
    // clang-format on
}

// Every kind of body item and what it does; a body that ends in an open bracket leaves its
// modifier to the next macro, and an item that runs past its body takes the next bytes.
TEST(Dump, EveryKindOfItem)
{
    const std::string body1 = hex_bytes("83 7E  20 39  00 48  83 FE  20 39  04 7E 13 1F 04 FE"
                                        "  08 7E 08 FE  08 7E 00 21 08 FE  0D 00  61 1E"
                                        "  77 77 0A 00  77 77 02 42 2E 4D 41 43 00"
                                        "  00 AB  01 00  7B 1A  83 7E");
    ASSERT_EQ(body1.size(), 0x33u);
    const std::string file = macro_file(
        {{1, "Keys", body1}, {3, "A title of twenty ch", ""}, {10, "", hex_bytes("20 39 61")}},
        hex_bytes("1E") + "zz");
    const std::string dump =
        head("0B 0E", {"04 33 00  title 4 bytes, body 51 bytes", "",
                       "14 00 00  title 20 bytes, body 0 bytes", "", "", "", "", "", "",
                       "00 03 00  title 0 bytes, body 3 bytes"}) +
        line(0x22, "4B 65 79 73", "Fn+F1 title \"Keys\"") +
        line(0x26, "83 7E", "Shift bracket opens") + line(0x28, "20 39", "{Shift+Space}") +
        line(0x2A, "00 48", "{Up}") + line(0x2C, "83 FE", "Shift bracket closes") +
        line(0x2E, "20 39", "a space") + line(0x30, "04 7E", "Ctrl bracket opens") +
        line(0x32, "13 1F", "{Ctrl+S}") + line(0x34, "04 FE", "Ctrl bracket closes") +
        line(0x36, "08 7E 08 FE", "{Alt}  the Alt key tapped alone") +
        line(0x3A, "08 7E", "Alt bracket opens") + line(0x3C, "00 21", "{Alt+F}") +
        line(0x3E, "08 FE", "Alt bracket closes") +
        line(0x40, "0D 00", "no key has this pair: nothing is written") +
        line(0x42, "61 1E", "a  typed") + line(0x44, "77 77 0A 00", "{Fn+F10}  calls Fn+F10") +
        line(0x48, "77 77 02 42 2E 4D 41 43 00", "{<B.MAC>Fn+F2}  calls Fn+F2 of B.MAC") +
        line(0x51, "00 AB", "{LapLink RA}") + line(0x53, "01 00", "{Fn+F1}") +
        line(0x55, "7B 1A", "{  typed") + line(0x57, "83 7E", "Shift bracket opens") +
        line(0x59, "41 20 74 69 74 6C 65 20 6F 66 20 74 77 65 6E 74",
             "Fn+F3 title \"A title of twenty ch\"") +
        line(0x69, "79 20 63 68", "") + line(0x6D, "", "Fn+F10 title \"\"") +
        line(0x6D, "20 39", "{Shift+Space}") +
        line(0x6F, "61 1E", "a  typed (runs 1 byte past the body)") +
        end_line(0x71, "2 more bytes not read");
    expect_mirvane({{"every item",
                     {{"k.MAC", file}},
                     {"--dump", "k.MAC", "-"},
                     NO_INPUT,
                     dump,
                     "",
                     0,
                     {{"k.MAC", file}}}});
}

// With a code page, titles, typed characters and chain file names are shown in UTF-8.
TEST(Dump, CodePagesShowCharactersInUtf8)
{
    const std::string single = macro_file({{1, "\x82", hex_bytes("82 FF")}});
    const std::string singleHead = head("0B 0E", {"01 02 00  title 1 byte, body 2 bytes"});
    // あ is 82 A0 in code page 932; FD is no character there.
    const std::string dbcs =
        macro_file({{2, "\x82\xA0", hex_bytes("82 FF A0 FF  FD 00  77 77 03 82 A0 00")}});
    const std::string dbcsDump =
        head("0B 0E", {"", "02 0C 00  title 2 bytes, body 12 bytes"}) +
        line(0x22, "82 A0", "Fn+F2 title \"\xE3\x81\x82\"") +
        line(0x24, "82 FF", "\xE3\x81\x82  typed, first byte") +
        line(0x26, "A0 FF", "typed, second byte") +
        line(0x28, "FD 00", "byte 0xFD, no character in code page 932") +
        line(0x2A, "77 77 03 82 A0 00", "{<\xE3\x81\x82>Fn+F3}  calls Fn+F3 of \xE3\x81\x82") +
        end_line(0x30, "nothing follows");
    // clang-format off
    expect_mirvane({
        {"850: one byte each", {{"s.MAC", single}}, {"--code-page=850", "--dump", "s", "-"},
         NO_INPUT, singleHead + line(0x22, "82", "Fn+F1 title \"\xC3\xA9\"") +
         line(0x23, "82 FF", "\xC3\xA9  typed") + end_line(0x25, "nothing follows"), "", 0,
         {{"s.MAC", single}}},
        {"without a code page: bytes above 0x7E as \\xNN", {{"s.MAC", single}},
         {"--dump", "s", "-"}, NO_INPUT, singleHead + line(0x22, "82", "Fn+F1 title \"\\x82\"") +
         line(0x23, "82 FF", "\\x82  typed") + end_line(0x25, "nothing follows"), "", 0,
         {{"s.MAC", single}}},
        {"932: two bytes of one character", {{"d.MAC", dbcs}}, {"--dump", "--code-page=932", "d",
         "-"}, NO_INPUT, dbcsDump, "", 0, {{"d.MAC", dbcs}}},
    });
    // clang-format on
}

// A listing longer than the text the renderer keeps in memory goes straight into the output;
// it is the same listing.
TEST(Dump, ALongListingIsWrittenWhole)
{
    const std::string body = repeat(hex_bytes("61 1E"), 30000);
    const std::string file = macro_file({{1, "", body}});
    std::string dump = head("0B 0E", {"00 60 EA  title 0 bytes, body 60000 bytes"}) +
                       line(0x22, "", "Fn+F1 title \"\"");
    for (std::size_t i = 0; i < 30000; ++i)
        dump += line(0x22 + 2 * i, "61 1E", "a  typed");
    dump += end_line(0x22 + 60000, "nothing follows");
    ASSERT_GT(dump.size(), 1u << 20);
    const Files in = {{"L.MAC", file}};
    expect_mirvane({
        {"to standard output", in, {"--dump", "L", "-"}, NO_INPUT, dump, "", 0, in},
        {"to L.TXT", in, {"--dump", "L"}, NO_INPUT, "", "", 0, {{"L.MAC", file}, {"L.TXT", dump}}},
    });
}

}  // namespace

// The listing holds only bytes 0x20 to 0x7E and line feeds without a code page: every other
// byte of a title, a typed character or a chain file name is shown as \xNN, a backslash as \\.
TEST(Dump, OnlyPrintableAsciiWithoutACodePage)
{
    const std::string title = std::string("a\x01\x7F\x80\\\xFF", 6);
    const std::string body = hex_bytes("7E 00  80 00  FF 00  5C 00  77 77 02 E9 0A 00");
    const std::string file = macro_file({{1, title, body}});
    const std::string listing =
        head("0B 0E", {"06 0E 00  title 6 bytes, body 14 bytes"}) +
        line(0x22, "61 01 7F 80 5C FF", "Fn+F1 title \"a\\x01\\x7F\\x80\\\\\\xFF\"") +
        line(0x28, "7E 00", "~  typed") + line(0x2A, "80 00", "\\x80  typed") +
        line(0x2C, "FF 00", "\\xFF  typed") + line(0x2E, "5C 00", "\\\\  typed") +
        line(0x30, "77 77 02 E9 0A 00", "{<\\xE9\\x0A>Fn+F2}  calls Fn+F2 of \\xE9\\x0A") +
        end_line(0x36, "nothing follows");
    expect_mirvane({{"escaped",
                     {{"e.MAC", file}},
                     {"--dump", "e", "-"},
                     NO_INPUT,
                     listing,
                     "",
                     0,
                     {{"e.MAC", file}}}});
    // Every byte value in every place.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::string pairs;
    for (int b = 0x80; b < 256; ++b)
        pairs += std::string{static_cast<char>(b), '\0'};
    const std::string every = macro_file(
        {{1, all.substr(0, 255), pairs},
         {2, all.substr(255), hex_bytes("77 77 01") + all.substr(1, 40) + std::string(1, '\0')}});
    RunOptions options;
    options.stdinBytes = every;
    const TempFolder folder;
    const RunResult run = run_program(mirvane_path(), {"--dump", "-"}, folder.path, options);
    EXPECT_EQ(run.status, 0) << run.err;
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(run.out[i]);
        ASSERT_TRUE(b == '\n' || (b >= 0x20 && b <= 0x7E)) << "byte " << int(b) << " at " << i;
    }
}

// Past the bytes the renderer reads, an input that is no regular file is counted for at most
// 1 MiB more; the signature is checked first, so an input that is no macro file is refused
// without reading on.
TEST(Dump, CountingStopsAMebibytePastTheReadingLimit)
{
    const std::size_t readingLimit = 658364;
    const std::size_t counted = readingLimit + (1u << 20);
    const std::string allEmpty = hex_bytes("53 4D 0B 0E") + std::string(30, '\0');
    const std::string exact = allEmpty + std::string(counted - allEmpty.size(), '\0');
    const std::string over = exact + std::string(5, '\0');
    const std::string emptyHead = head("0B 0E", {});
    const std::string followers = std::to_string(counted - 0x22);
    // clang-format off
    expect_mirvane({
        {"all of it counted", {}, {"--dump", "-"}, exact,
         emptyHead + end_line(0x22, followers + " more bytes not read"), "", 0, {}},
        {"more than is counted", {}, {"--dump", "-"}, over,
         emptyHead + end_line(0x22, "more than " + followers + " bytes follow, not read"), "", 0,
         {}},
        {"a regular file is never read on: its size is known", {{"m.MAC", over}},
         {"--dump", "m", "-"}, NO_INPUT,
         emptyHead + end_line(0x22, std::to_string(over.size() - 0x22) + " more bytes not read"),
         "", 0, {{"m.MAC", over}}},
        {"no signature: refused before reading on", {}, {"--dump", "-"},
         std::string(3 << 20, '\0'), "", text_not_macro_file("-"), 1, {}},
    });
    // clang-format on
    const ShellCase endless = {"an endless input without the signature",
                               {},
                               "exec \"$0\" --dump - - < /dev/zero",
                               "",
                               text_not_macro_file("-"),
                               1,
                               {}};
    expect_shell(mirvane_path(), endless);
    const ShellCase endlessMacro = {
        "an endless macro file",
        {},
        "{ printf 'SM\\013\\016'; exec cat /dev/zero; } | \"$0\" --dump - - | tail -n 1",
        end_line(0x22, "more than " + followers + " bytes follow, not read"),
        "",
        0,
        {}};
    expect_shell(mirvane_path(), endlessMacro);
}
