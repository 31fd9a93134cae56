// The fast translation against the reference translation, byte for byte: texts drawn from all
// byte values, every key name of the table in any case, with and without chain file names,
// headers, titles and unknown names, under every way of reporting and both typing tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "code_page.h"
#include "emit.h"
#include "key_names.h"
#include "prepass.h"
#include "translate.h"
#include "utf8_source.h"

namespace {

using TranslateFunction = bool (*)(const unsigned char*, std::size_t, MacroSlot*,
                                   const TypingTable&, Diagnostics&);

// How the run reports: plainly, with places, strictly, in a double-byte code page, with
// places showing only the first report (the rest counted), as bytes or in that code page, or
// in a single-byte code page.
enum ReportMode {
    PLAIN,
    LOCATED,
    STRICT,
    CODE_PAGE_932,
    LIMITED,
    LIMITED_932,
    CODE_PAGE_437,
    REPORT_MODES
};

struct TranslateRun {
    bool ok = false;
    std::string printed;
    std::vector<unsigned char> file;
    std::size_t reports = 0;  // with a limit: the reports shown and counted
};

TranslateRun run_translate(TranslateFunction translate, const std::string& text,
                           const TypingTable& typing, ReportMode mode)
{
    TranslateRun run;
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    Diagnostics diagnostics;
    Locator locator;
    const bool limited = mode == LIMITED || mode == LIMITED_932;
    if (mode == LOCATED || limited) {
        locator.name = "S";
        locator.source = bytes.data();
        locator.size = bytes.size();
        // The reference translation finds and writes every place the plain way.
        locator.plain = translate == translate_text_reference;
        diagnostics.locator = &locator;
    }
    diagnostics.strict = mode == STRICT;
    if (mode == CODE_PAGE_932 || mode == LIMITED_932)
        diagnostics.codePage = find_code_page("932");
    if (limited)
        diagnostics.reportLimit = 1;
    if (mode == CODE_PAGE_437)
        diagnostics.codePage = find_code_page("437");
    std::unique_ptr<MacroSlot[]> slots(new MacroSlot[MACRO_SLOT_COUNT]);
    run.ok = translate(bytes.data(), bytes.size(), slots.get(), typing, diagnostics);
    flush_printed(diagnostics.printed);
    run.printed = diagnostics.printed.kept;
    if (limited)
        run.reports = diagnostics.reports;
    if (run.ok)
        run.file = emit_file(slots.get());
    return run;
}

struct Mismatches {
    std::size_t count = 0;
};

void compare(const std::string& text, Mismatches& mismatches)
{
    for (const TypingTable* typing : {&typing_with_leads, &typing_single_byte}) {
        for (int mode = PLAIN; mode < REPORT_MODES; ++mode) {
            const TranslateRun fast =
                run_translate(translate_text_fast, text, *typing, static_cast<ReportMode>(mode));
            const TranslateRun reference = run_translate(translate_text_reference, text, *typing,
                                                         static_cast<ReportMode>(mode));
            if (fast.ok == reference.ok && fast.printed == reference.printed &&
                fast.file == reference.file && fast.reports == reference.reports)
                continue;
            if (++mismatches.count <= 5)
                ADD_FAILURE() << "mode " << mode << ", single-byte "
                              << (typing == &typing_single_byte) << ", text "
                              << describe_difference("", text) << "\nreference: ok " << reference.ok
                              << ", printed \"" << reference.printed << "\"\nfast:      ok "
                              << fast.ok << ", printed \"" << fast.printed
                              << "\"\nreports: reference " << reference.reports << ", fast "
                              << fast.reports << "\nfiles: "
                              << describe_difference(as_string(reference.file),
                                                     as_string(fast.file));
            return;
        }
    }
}

// A random generator of pieces of texts.
struct Draw {
    std::uint32_t state;

    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    std::size_t below(std::size_t n) { return next() % n; }
};

// A name of the table written in any case.
std::string key_name_in_any_case(Draw& draw)
{
    std::string name = key_name_table[draw.below(KEY_NAME_COUNT)].name;
    const std::uint32_t cases = draw.next();
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z' && (cases >> (i % 32) & 1) != 0)
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return name;
}

std::string letters(Draw& draw, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + draw.below(26));
    return text;
}

// One piece of a text: bytes of every value, typed text, double-byte characters, key names
// of the table and unknown ones, chain calls, headers with and without titles, and the
// bytes that end or break tokens.
std::string draw_piece(Draw& draw)
{
    switch (draw.below(15)) {
    case 0:
    case 1:
        return std::string(1, static_cast<char>(draw.below(256)));
    case 2:
        return letters(draw, 1 + draw.below(40));
    case 3:  // a lead byte and any byte after it
        return std::string(1, static_cast<char>(0x80 + draw.below(0x20))) +
               static_cast<char>(draw.below(256));
    case 4:
        return std::string(1, static_cast<char>(0xE0 + draw.below(0x20))) +
               static_cast<char>(0x40 + draw.below(0xC0));
    case 5:
    case 6:
        return key_name_in_any_case(draw);
    case 7:
        return draw.below(2) == 0 ? "{alt}" : "{ALT}";
    case 8:  // a chain call, its file name of 0 to 41 bytes
        return "{<" + letters(draw, draw.below(42)) + ">Fn+F" + std::to_string(1 + draw.below(10)) +
               "}";
    case 9:  // an unknown name of any length
        return "{" + letters(draw, draw.below(22)) + "}";
    case 10: {  // a header, with or without a title
        std::string header = "{Fn+F" + std::to_string(draw.below(12)) + "}=";
        if (draw.below(3) != 0)
            header += "\"" + letters(draw, draw.below(58)) + "\"";
        if (draw.below(2) != 0)
            header += ",";
        return header;
    }
    case 11: {
        const char specials[] = {'{', '}', '=', '"', ',', '<', '>', '\0', ' '};
        return std::string(1, specials[draw.below(sizeof specials)]);
    }
    case 12:  // typed text long enough to fill a body
        return letters(draw, 200 + draw.below(120));
    case 13: {  // leads without a row, and bytes after them
        std::string run;
        for (std::size_t i = 1 + draw.below(12); i > 0; --i)
            run += static_cast<char>(draw.below(4) == 0 ? draw.below(256) : 0xF0 + draw.below(3));
        return run;
    }
    default: {  // the same key many times: brackets merge
        const std::string name = key_name_in_any_case(draw);
        std::string run;
        for (std::size_t i = draw.below(60); i > 0; --i)
            run += name;
        return run;
    }
    }
}

TEST(TranslateDifferential, TextsOfEveryByteValueAndEveryKeyName)
{
    Draw draw{0x2545F491u};
    Mismatches mismatches;
    constexpr int TEXTS = 20000;
    for (int round = 0; round < TEXTS; ++round) {
        std::string text = draw.below(8) == 0 ? "" : "{Fn+F1}=\"T\",";
        for (std::size_t items = draw.below(30); items > 0; --items)
            text += draw_piece(draw);
        compare(text, mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << TEXTS << " texts";
}

// Unknown names of every length made of bytes of each kind a double-byte code page tells
// apart: letters of both cases (trail bytes among them), lead bytes, characters of one byte
// above ASCII, bytes that are no character, a lead right before the '}', a NUL, a '<', reported
// as they stand in the source under every way of reporting, in both kinds of code page.
TEST(TranslateDifferential, UnknownNamesOfDoubleByteCharacters)
{
    Draw draw{0x9B05688Cu};
    Mismatches mismatches;
    constexpr int TEXTS = 20000;
    const unsigned char kinds[][2] = {{'a', 26}, {'A', 26}, {0x81, 0x1F}, {0xE0, 0x1D}, {0xA1, 63},
                                      {0x80, 1}, {0xA0, 1}, {0xFD, 3},    {0x40, 63},   {0xF0, 16},
                                      {0x85, 4}, {'0', 10}, {0x00, 1},    {'<', 1}};
    constexpr std::size_t KINDS = sizeof kinds / sizeof kinds[0];
    for (int round = 0; round < TEXTS; ++round) {
        std::string text = "{Fn+F1}=\"T\",";
        for (std::size_t names = 1 + draw.below(6); names > 0; --names) {
            std::string name = "{";
            for (std::size_t length = 1 + draw.below(17); name.size() < length;) {
                const unsigned char* kind = kinds[draw.below(draw.below(2) == 0 ? 4 : KINDS)];
                name += static_cast<char>(kind[0] + draw.below(kind[1]));
            }
            text += name + "}";
            if (draw.below(4) == 0)
                text += draw_piece(draw);
        }
        compare(text, mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << TEXTS << " texts";
}

// Every name of the table, alone in a body, after one of each modifier and after itself.
TEST(TranslateDifferential, EveryKeyNameAfterEveryModifier)
{
    Mismatches mismatches;
    const std::string before[] = {"", "x", "{Shift+Up}", "{Ctrl+A}", "{Alt+F}", "{ALT}", "{HELP}"};
    for (std::size_t row = 0; row < KEY_NAME_COUNT; ++row) {
        const std::string name = key_name_table[row].name;
        for (const std::string& b : before)
            compare("{Fn+F2}=" + b + name + name + "{<CHAIN.MAC>" + name, mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u);
}

// Headers one straight after another, of every slot and of names that are no slot's, with
// titles of every length up to past a word, with and without the comma, now and then after
// a full body or with a key, a '{' or bytes between them, the text ending anywhere.
TEST(TranslateDifferential, RunsOfHeaders)
{
    Draw draw{0x3C6EF372u};
    Mismatches mismatches;
    constexpr int TEXTS = 20000;
    const std::string names[] = {"{Fn+F1}",  "{Fn+F9}",  "{fn+f4}",    "{FN+F10}", "{Fn+F0}",
                                 "{Fn+F11}", "{Fn+F1O}", "{<A>Fn+F2}", "{Home}",   "{Fn+F3 }"};
    constexpr std::size_t NAMES = sizeof names / sizeof names[0];
    for (int round = 0; round < TEXTS; ++round) {
        std::string text = draw.below(4) == 0 ? letters(draw, 500 + draw.below(30)) : "";
        for (std::size_t items = 1 + draw.below(12); items > 0; --items) {
            text += draw.below(4) == 0 ? names[draw.below(NAMES)] : names[draw.below(4)];
            text += "=";
            if (draw.below(5) != 0)
                text += "\"" + letters(draw, draw.below(draw.below(2) == 0 ? 8 : 12)) + "\"";
            if (draw.below(4) != 0)
                text += ",";
            if (draw.below(8) == 0)
                text += draw_piece(draw);
        }
        compare(text.substr(0, text.size() - draw.below(draw.below(3) == 0 ? 20 : 1)), mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << TEXTS << " texts";
}

// Chain calls that name their file: names of every length to past the longest, of letters
// with now and then a byte that the name reads in its own way (a NUL from a quoted stretch
// among them), before every kind of key name, as a header or not, in bodies near full or
// overflowing, the text going on for a while after them or ending soon.
TEST(TranslateDifferential, ChainCallsWithFileNames)
{
    Draw draw{0x510E527Fu};
    Mismatches mismatches;
    constexpr int TEXTS = 20000;
    const char odd[] = {'\0', '}', '{', '"', '>', '<', '=', '\x01', '\xff', 'a'};
    const std::string keys[] = {"Fn+F2", "fn+f10", "FN+F1",    "Fn+F20", "Home",
                                "Alt",   "Nokey",  "Shift+Up", "",       "Fn+F3xxxxxxxxxxxx"};
    constexpr std::size_t KEYS = sizeof keys / sizeof keys[0];
    for (int round = 0; round < TEXTS; ++round) {
        std::string text = "{Fn+F1}=";
        if (draw.below(4) == 0)
            text += letters(draw, 490 + draw.below(30));
        for (std::size_t calls = 1 + draw.below(4); calls > 0; --calls) {
            std::string name;
            for (std::size_t length = draw.below(43); name.size() < length;)
                name += draw.below(12) == 0 ? odd[draw.below(sizeof odd)] : "AB.MAC"[draw.below(6)];
            text += "{<" + name + ">" + keys[draw.below(KEYS)] + "}";
            if (draw.below(10) == 0)
                text += "=";
            text += letters(draw, draw.below(3) == 0 ? draw.below(8) : 40 + draw.below(40));
        }
        compare(text, mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << TEXTS << " texts";
}

// Names that are in no row, of every length to past the longest, their bytes of every kind: a
// NUL (the report ends there) or a '<' (a chain file name) in either word, letters of both
// cases, braces, bytes past ASCII; many in a row, between keys and typed text, a body filling
// up with their neighbours, the text ending anywhere after them.
TEST(TranslateDifferential, UnknownNamesOfEveryShape)
{
    Draw draw{0x1F83D9ABu};
    Mismatches mismatches;
    constexpr int TEXTS = 20000;
    const char odd[] = {'\0', '<', '{', '=', '\x7f', '\x80', '\xe0', '\xff', 'z', 'Z', '+'};
    for (int round = 0; round < TEXTS; ++round) {
        std::string text = "{Fn+F1}=";
        if (draw.below(6) == 0)
            text += letters(draw, 480 + draw.below(30));
        for (std::size_t names = 1 + draw.below(40); names > 0; --names) {
            std::string name;
            for (std::size_t length = draw.below(20); name.size() < length;)
                name += draw.below(6) == 0 ? odd[draw.below(sizeof odd)]
                                           : "abyzABYZ09{"[draw.below(11)];
            text += "{" + name + "}";
            if (draw.below(4) == 0)
                text += draw.below(2) == 0 ? letters(draw, draw.below(5)) : draw_piece(draw);
        }
        compare(text.substr(0, text.size() - draw.below(draw.below(3) == 0 ? 18 : 1)), mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << TEXTS << " texts";
}

// What the pre-pass makes of sources of any bytes: every filtered text a run can translate.
TEST(TranslateDifferential, FilteredSourcesOfEveryByteValue)
{
    Draw draw{0x6A09E667u};
    Mismatches mismatches;
    constexpr int SOURCES = 20000;
    for (int round = 0; round < SOURCES; ++round) {
        std::string source = "{Fn+F3}=";
        for (std::size_t items = draw.below(40); items > 0; --items)
            source += draw.below(3) == 0 ? draw_piece(draw)
                                         : std::string(1, static_cast<char>(draw.below(256)));
        std::vector<unsigned char> bytes(source.begin(), source.end());
        std::size_t length = 0;
        Diagnostics diagnostics;
        if (filter_source_reference(bytes.data(), bytes.size(), bytes.data(), length, diagnostics,
                                    nullptr))
            compare(std::string(bytes.begin(), bytes.begin() + length), mismatches);
    }
    EXPECT_EQ(mismatches.count, 0u) << "of " << SOURCES << " sources";
}

// A located run of a source as the compile takes it (converted first in a code page, when it
// is not ASCII alone), its reports' places found and written the quick ways with the fast
// translation, or the plain way with the reference one: what it prints and whether it ends.
std::string run_located(TranslateFunction translate, const std::string& source,
                        const CodePage* codePage, const std::string& name)
{
    const std::vector<unsigned char> bytes(source.begin(), source.end());
    bool converts = false;
    for (const unsigned char c : bytes)
        converts = converts || (codePage != nullptr && c >= 0x80);
    Diagnostics diagnostics;
    Locator locator;
    locator.name = name;
    locator.source = bytes.data();
    locator.size = bytes.size();
    locator.codePage = converts ? codePage : nullptr;
    locator.plain = translate == translate_text_reference;
    diagnostics.locator = &locator;
    diagnostics.codePage = codePage;
    ConvertedText converted;
    FilteredText filtered;
    const unsigned char* text = nullptr;
    std::size_t length = 0;
    bool ok = false;
    if (converts) {
        ok = convert_source(bytes.data(), bytes.size(), *codePage, converted, diagnostics) &&
             filter_source(converted.text(), converted.length, converted.bytes.get(), length,
                           diagnostics);
        text = converted.bytes.get();
    } else {
        ok = filter_source(bytes.data(), bytes.size(), filtered, diagnostics);
        text = filtered.bytes.get();
        length = filtered.length;
    }
    const TypingTable& typing = codePage != nullptr && !has_double_byte_characters(*codePage)
                                    ? typing_single_byte
                                    : typing_with_leads;
    std::unique_ptr<MacroSlot[]> slots(new MacroSlot[MACRO_SLOT_COUNT]);
    if (ok)
        ok = translate(text, length, slots.get(), typing, diagnostics);
    flush_printed(diagnostics.printed);
    return diagnostics.printed.kept + (ok ? "(ok)" : "(ended)");
}

// A piece of a source of located reports: untypeable bytes alone and in runs, leads with
// untypeable trails, leads without a row, unknown names, between typed text, line breaks of
// every kind, comments, titles, spaces in braces and characters of UTF-8.
std::string located_piece(Draw& draw)
{
    static const char* const PIECES[] = {
        "\x01",
        "\x1f",
        "}",
        "\x81\x01",
        "\xf0",
        "\xf1\xf2",
        "\xe0}",
        "{Nope}",
        "{ x y }",
        "a",
        "abc",
        "\n",
        "\r\n",
        "\r",
        "\t",
        " ",
        ";c\n",
        "\n; a comment\n",
        "\"t\x01\"",
        "\xc3\xa9",
        "\xe6\x97\xa5",
        "\xe2\x96\x91",
        "\x82\xa0",
        "{",
        "{Enter}",
    };
    const std::size_t kind = draw.below(10);
    if (kind == 0) {
        // A run of reports long enough to carry the column over a digit more.
        std::string run;
        for (std::size_t n = 5 + draw.below(120); n > 0; --n)
            run += static_cast<char>(1 + draw.below(8));
        return run;
    }
    return PIECES[draw.below(sizeof PIECES / sizeof PIECES[0])];
}

TEST(TranslateDifferential, LocatedReportsOfSources)
{
    Draw draw{0x3C6EF372u};
    std::size_t mismatches = 0;
    const CodePage* const pages[] = {nullptr, find_code_page("437"), find_code_page("932")};
    // Names whose places fit the block a place is copied in, fill it, outgrow the quick way
    // as their columns gain a digit, or outgrow a room.
    const std::string names[] = {"S",
                                 std::string(50, 'n'),
                                 std::string(110, 'n'),
                                 std::string(111, 'n'),
                                 std::string(112, 'n'),
                                 std::string(113, 'n'),
                                 std::string(300, 'n')};
    constexpr std::size_t NAMES = sizeof names / sizeof names[0];
    constexpr int SOURCES = 1500;
    for (int round = 0; round < SOURCES; ++round) {
        std::string source = draw.below(4) == 0 ? "" : "{Fn+F1}=\"T\",";
        for (std::size_t items = 1 + draw.below(60); items > 0; --items)
            source += located_piece(draw);
        for (const CodePage* page : pages) {
            const std::string& name = names[draw.below(NAMES)];
            const std::string quick = run_located(translate_text_fast, source, page, name);
            const std::string plain = run_located(translate_text_reference, source, page, name);
            if (quick != plain && ++mismatches <= 5)
                ADD_FAILURE() << "source " << describe_difference("", source) << "\nplain:\n"
                              << plain << "\nquick:\n"
                              << quick;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << SOURCES << " sources";
}

// Reports between typed letters, one or two to a short line, over enough lines to carry the
// line number over a digit more: every place on a new line, after letters, breaks of each kind
// and comments.
TEST(TranslateDifferential, LocatedReportsOnShortLines)
{
    Draw draw{0x9E3779B9u};
    std::size_t mismatches = 0;
    const CodePage* const pages[] = {nullptr, find_code_page("437"), find_code_page("932")};
    const std::string names[] = {"S", std::string(60, 'n'), std::string(112, 'n')};
    static const char* const BREAKS[] = {"\n", "\r\n", "\r", "\n\n", ";c\n", "\n;x\r\n", "\t", ""};
    const std::string between[] = {"", "a", "ab", "\t", " ", std::string(1, '\0')};
    constexpr int SOURCES = 200;
    for (int round = 0; round < SOURCES; ++round) {
        std::string source = draw.below(4) == 0 ? "" : "{Fn+F1}=\"T\",";
        const std::size_t lines = draw.below(3) == 0 ? 990 + draw.below(20) : 5 + draw.below(120);
        const char* const lineBreak = BREAKS[draw.below(sizeof BREAKS / sizeof BREAKS[0])];
        for (std::size_t line = 0; line < lines; ++line) {
            source += std::string(draw.below(12), 'a');
            source += static_cast<char>(1 + draw.below(8));
            if (draw.below(3) == 0) {
                source += between[draw.below(sizeof between / sizeof between[0])];
                source += draw.below(2) == 0 ? '}' : '\x1f';
            }
            source += draw.below(8) == 0 ? BREAKS[draw.below(sizeof BREAKS / sizeof BREAKS[0])]
                                         : lineBreak;
        }
        for (const CodePage* page : pages) {
            const std::string& name = names[draw.below(sizeof names / sizeof names[0])];
            const std::string quick = run_located(translate_text_fast, source, page, name);
            const std::string plain = run_located(translate_text_reference, source, page, name);
            if (quick != plain && ++mismatches <= 5)
                ADD_FAILURE() << "source " << describe_difference("", source) << "\nplain:\n"
                              << plain << "\nquick:\n"
                              << quick;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "of " << SOURCES << " sources";
}

}  // namespace
