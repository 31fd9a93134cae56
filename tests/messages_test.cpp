// What both built programs print around their work: the command line read as getopt_long reads
// it (values as the next argument, unique prefixes, ambiguous ones, short options alone),
// located messages of every kind, the UTF-8 note, and what --quiet leaves out. Every row runs a
// program in a fresh folder and checks both output streams, the status and every file left.
// The prefixes tried lack only the last letters of their option, so that an option added
// later is unlikely to make them ambiguous.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "stream_case.h"

namespace {

const std::string OLD = "former contents\n";
const std::string K_USAGE = TEXT_KASTREL_USAGE;
const std::string M_USAGE = TEXT_MIRVANE_USAGE;
const std::string NOT_ASSIGNED = TEXT_NOT_ASSIGNED;

// Two reports, at line 1 column 14 and line 2 column 3; the file is still written.
const std::string SKIPPING = "{Fn+F1}=\"T\",a{HELP}\r\n\tb}";
const std::string SKIPPING_FILE = expected_file({{1, "T", "61 1E 62 30"}});
const std::string SKIPPED = "skipped : {HELP}\nskipped : }\n";
const std::string FIRST_SKIPPED = "skipped : {HELP}\n";
const std::string SKIPPED_AT = "s.txt:1:14: warning: skipped : {HELP}\n"
                               "s.txt:2:3: warning: skipped : }\n";

// A bad header at line 2 column 2.
const std::string FAILING = "{Fn+F1}=a\r\n\t{Fn+F0}=b";

// UTF-8 without a byte-order mark: e acute is 0x82 in code pages 437 and 850.
const std::string UTF8 = "{Fn+F1}=\"\xC3\xA9\",\xC3\xA9";
const std::string UTF8_FILE = expected_file({{1, "\x82", "82 FF"}});

// A UTF-8 word typed without the option: C3 is typed, 9F is a double-byte first byte that
// takes the '{' of {ENTER} with it, the letters of ENTER are typed, and the '}' that is left
// is skipped too.
const std::string GROSS = "{Fn+F1}=\"T\",Gro\xC3\x9F{ENTER}";
const std::string GROSS_REPORTS = "skipped : \x9F{\nskipped : }\n";
const std::string GROSS_FILE =
    expected_file({{1, "T", "47 22 72 13 6F 18 C3 FF 45 12 4E 31 54 14 45 12 52 13"}});

const std::string BOM = "\xEF\xBB\xBF";

std::string k_usage_after(const std::string& problem)
{
    return problem + K_USAGE;
}

void expect_rows(const std::string& program, const std::vector<StreamCase>& rows,
                 const RunOptions& options = {})
{
    for (const StreamCase& row : rows)
        expect_streams(program, row, options);
}

TEST(CommandLine, ValuesPrefixesAndShortOptionsAsGetoptLongReadsThem)
{
    const Files u = {{"u.txt", UTF8}};
    const Files uWritten = {{"u.txt", UTF8}, {"u.MAC", UTF8_FILE}};
    const Files s = {{"s.txt", SKIPPING}};
    const Files sWritten = {{"s.txt", SKIPPING}, {"s.MAC", SKIPPING_FILE}};
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const std::string version = TEXT_KASTREL_VERSION;
    // clang-format off
    expect_rows(kastrel_path(), {
        {"--code-page=850", u, {"--code-page=850", "u.txt"}, NO_INPUT, "", "", 0, uWritten},
        {"--code-page 850: the value as the next argument", u, {"--code-page", "850", "u.txt"},
         NO_INPUT, "", "", 0, uWritten},
        {"the value after the file name", u, {"u.txt", "--code-page", "437"}, NO_INPUT, "", "", 0,
         uWritten},
        {"a shortened name with its value next", u, {"--code-pag", "850", "u.txt"}, NO_INPUT, "", "",
         0, uWritten},
        {"a shortened name with =", u, {"--code-pag=437", "u.txt"}, NO_INPUT, "", "", 0, uWritten},
        {"the value is the next argument whatever it is: -", a, {"--code-page", "-", "a.txt"},
         NO_INPUT, k_usage_after(text_unknown_value("-", "--code-page")), "", 2, a},
        {"whatever it is: --help", a, {"a.txt", "--code-page", "--help"}, NO_INPUT,
         k_usage_after(text_unknown_value("--help", "--code-page")), "", 2, a},
        {"whatever it is: --", a, {"--code-page", "--", "a.txt"}, NO_INPUT,
         k_usage_after(text_unknown_value("--", "--code-page")), "", 2, a},
        {"a value taken is no file name", u, {"--code-page", "u.txt"}, NO_INPUT,
         k_usage_after(text_unknown_value("u.txt", "--code-page")), "", 2, u},
        {"no argument left for the value", u, {"u.txt", "--code-page"}, NO_INPUT,
         k_usage_after(text_needs_value("--code-page")), "", 2, u},
        {"a shortened name without a value: the full name is told", u, {"u.txt", "--code-pag"},
         NO_INPUT, k_usage_after(text_needs_value("--code-page")), "", 2, u},
        {"--locat", s, {"--locat", "s.txt"}, NO_INPUT, SKIPPED_AT, "", 0, sWritten},
        {"--stric", s, {"s.txt", "--stric"}, NO_INPUT, FIRST_SKIPPED, "", 1, s},
        {"--versio", a, {"--versio"}, NO_INPUT, version, "", 0, a},
        {"--hel", a, {"--hel", "a.txt"}, NO_INPUT, text_kastrel_help(), "", 0, a},
        {"-V", a, {"-V", "a.txt"}, NO_INPUT, version, "", 0, a},
        {"an ambiguous prefix, as typed", a, {"--c", "a.txt"}, NO_INPUT,
         k_usage_after(text_ambiguous("--c")), "", 2, a},
        {"an ambiguous prefix with a value, as typed", a, {"a.txt", "--c=850"}, NO_INPUT,
         k_usage_after(text_ambiguous("--c=850")), "", 2, a},
        {"an ambiguous prefix, then --help", a, {"--c", "--help"}, NO_INPUT, text_kastrel_help(),
         "", 0, a},
        {"the first problem is told", a, {"--frob", "--c"}, NO_INPUT,
         k_usage_after(text_unknown_option("--frob")), "", 2, a},
        {"a prefix of a flag given a value", a, {"--locat=1", "a.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("--locat=1")), "", 2, a},
        {"a longer name than the option", a, {"--locatee", "a.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("--locatee")), "", 2, a},
        {"short options do not bundle", s, {"-qh", "s.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("-qh")), "", 2, s},
        {"a short option is no prefix", {}, {"-", "-s"}, SKIPPING, "",
         k_usage_after(text_unknown_option("-s")), 2, {}},
        {"a short option takes no =", a, {"-q=1", "a.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("-q=1")), "", 2, a},
    });
    expect_rows(mirvane_path(), {
        {"mirvane: --code-page 850", {{"A.MAC", UTF8_FILE}}, {"--code-page", "850", "A"},
         NO_INPUT, "", "", 0, {{"A.MAC", UTF8_FILE}, {"A.TXT", "{Fn+F1}=\"\xC3\xA9\",\n\xC3\xA9\r\n\r\n"}}},
        {"mirvane: -V", {}, {"-V"}, NO_INPUT, TEXT_MIRVANE_VERSION, "", 0, {}},
        {"mirvane: -qV does not bundle", {}, {"-qV"}, NO_INPUT,
         text_unknown_option("-qV") + M_USAGE, "", 2, {}},
    });
    // clang-format on
}

TEST(CommandLine, CheckTellsWhyTheCountDoesNotFit)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const std::string refusal = TEXT_CHECK_ONE_FILE + K_USAGE;
    // clang-format off
    expect_rows(kastrel_path(), {
        {"no name", a, {"--check"}, NO_INPUT, refusal, "", 2, a},
        {"two names", a, {"--check", "a.txt", "b"}, NO_INPUT, refusal, "", 2, a},
        {"two names, one -: the channel stays standard output", a, {"a.txt", "-", "--check"},
         NO_INPUT, refusal, "", 2, a},
        {"without --check, three names: the banner alone", a, {"a", "b", "c"}, NO_INPUT, K_USAGE,
         "", 2, a},
        {"one name", a, {"--check", "a.txt"}, NO_INPUT, "", "", 0, a},
    });
    // clang-format on
}

TEST(LocatedMessages, EveryFileMessageNamesItsFile)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const Files m = {{"m.MAC", TWO_MACRO_SOURCE}};
    // clang-format off
    expect_rows(kastrel_path(), {
        {"the input that is not found", {}, {"--locate", "none.txt"}, NO_INPUT,
         located_error("none.txt", TEXT_NOT_FOUND), "", 1, {}},
        {"standard input is named -", {}, {"--locate", "-", "o"}, NO_INPUT,
         "-:1:1: error: " + NOT_ASSIGNED, "", 1, {}},
        {"the same file: the output as derived", m, {"--locate", "m.MAC"}, NO_INPUT,
         located_error("m.MAC", TEXT_SAME_FILE), "", 1, m},
        {"an output that cannot be created", a, {"--locate", "a.txt", "none/out"}, NO_INPUT,
         located_error("none/out.MAC", TEXT_CANNOT_CREATE), "", 1, a},
        {"--check: the input only", {}, {"--check", "--locate", "none"}, NO_INPUT,
         located_error("none", TEXT_NOT_FOUND), "", 1, {}},
        {"a message of the source", {{"f.txt", FAILING}}, {"--locate", "f.txt"}, NO_INPUT,
         "f.txt:2:2: error: " + NOT_ASSIGNED, "", 1, {{"f.txt", FAILING}}},
        {"a report that ends a strict run is an error", {{"s.txt", SKIPPING}},
         {"--locate", "--strict", "s.txt"}, NO_INPUT, "s.txt:1:14: error: " + FIRST_SKIPPED, "",
         1, {{"s.txt", SKIPPING}}},
        {"command-line errors stay as they are", a, {"--locate", "--frob", "a.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("--frob")), "", 2, a},
        {"and the count refusal", a, {"--locate", "--check"}, NO_INPUT,
         TEXT_CHECK_ONE_FILE + K_USAGE, "", 2, a},
    });
    // clang-format on

    const Files in = {{"IN.MAC", TWO_MACRO_FILE}};
    const Files text = {{"T.MAC", "plain text\r\n"}};
    const Files cut = {{"C.MAC", TWO_MACRO_FILE.substr(0, TWO_MACRO_FILE.size() - 1)}};
    const Files cp = {{"CP.MAC", macro_file({{1, "\x82", hex_bytes("82 FF")}})}};
    const Files same = {{"S.TXT", TWO_MACRO_FILE}};
    // clang-format off
    expect_rows(mirvane_path(), {
        {"the input as opened, .MAC added", {}, {"--locate", "WORK"}, NO_INPUT,
         located_error("WORK.MAC", TEXT_NOT_FOUND), "", 1, {}},
        {"without --locate, as it was", {}, {"WORK"}, NO_INPUT, TEXT_NOT_FOUND, "", 1, {}},
        {"not a macro file", text, {"T", "--locate"}, NO_INPUT,
         text_not_macro_file_located("T.MAC"), "", 1, text},
        {"not a macro file, standard input", {}, {"--locate", "-"}, "plain text", "",
         text_not_macro_file_located("-"), 1, {}},
        {"truncated", cut, {"--locate", "C"}, NO_INPUT, text_truncated_located("C.MAC"), "", 1,
         cut},
        {"the same file", same, {"--locate", "S.TXT"}, NO_INPUT,
         located_error("S.TXT", TEXT_SAME_FILE), "", 1, same},
        {"an output that cannot be created", in, {"--locate", "IN", "none/OUT"}, NO_INPUT,
         located_error("none/OUT", TEXT_CANNOT_CREATE), "", 1, in},
        {"a byte without a character", cp, {"--locate", "--code-page=932", "CP"}, NO_INPUT,
         located_error("CP.MAC", text_no_character("82", 932)), "", 1, cp},
        {"a good file says nothing", in, {"--locate", "IN"}, NO_INPUT, "", "", 0,
         {{"IN.MAC", TWO_MACRO_FILE}, {"IN.TXT", TWO_MACRO_TEXT}}},
        {"--dump: truncated", cut, {"--dump", "--locate", "C", "-"}, NO_INPUT, "",
         text_truncated_located("C.MAC"), 1, cut},
    });
    // clang-format on
}

TEST(LocatedMessages, FailedWritesNameTheOutput)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const Files in = {{"IN.MAC", TWO_MACRO_FILE}};
    // clang-format off
    const ShellCase kastrelRows[] = {
        {"kastrel: standard output that cannot be written", a,
         "exec \"$0\" --locate a.txt - > /dev/full", "",
         located_error("-", TEXT_CANNOT_WRITE), 1, a},
        {"kastrel: without --locate", a, "exec \"$0\" a.txt - > /dev/full", "", TEXT_CANNOT_WRITE,
         1, a},
    };
    const ShellCase mirvaneRows[] = {
        {"mirvane: standard output that cannot be written", in,
         "exec \"$0\" --locate IN - > /dev/full", "", located_error("-", TEXT_CANNOT_WRITE), 1,
         in},
    };
    // clang-format on
    for (const ShellCase& row : kastrelRows)
        expect_shell(kastrel_path(), row);
    for (const ShellCase& row : mirvaneRows)
        expect_shell(mirvane_path(), row);
}

TEST(Hints, AUtf8SourceWithoutTheOptionGetsANoteAfterTheRun)
{
    const Files g = {{"g.txt", GROSS}};
    const Files gWritten = {{"g.txt", GROSS}, {"g.MAC", GROSS_FILE}};
    const std::string bomSource = BOM + "{Fn+F1}=\"T\",a";
    const Files b = {{"b.txt", bomSource}};
    const Files u = {{"u.txt", UTF8}};
    const Files uWritten = {{"u.txt", UTF8}, {"u.MAC", UTF8_FILE}};
    // Sources that are not UTF-8, each typed without a report: e acute as code page 437 writes
    // it (a double-byte first byte with the 's' after it); UTF-8 and then that byte; an
    // overlong form of '/'; a surrogate, then a letter.
    const Files c = {{"c.txt", "{Fn+F1}=\"T\",caf\x82s"}};
    const Files m = {{"m.txt", "{Fn+F1}=\xC3\xA9\x82y"}};
    const Files o = {{"o.txt", "{Fn+F1}=\xC0\xAF"}};
    const Files h = {{"h.txt", "{Fn+F1}=\xED\xA0\x80z"}};
    // clang-format off
    expect_rows(kastrel_path(), {
        {"two-byte characters: the reports, then the note", g, {"g.txt"}, NO_INPUT,
         GROSS_REPORTS, TEXT_UTF8_NOTE, 0, gWritten},
        {"after located reports too", g, {"--locate", "g.txt"}, NO_INPUT,
         "g.txt:1:17: warning: skipped : \x9F{\ng.txt:1:24: warning: skipped : }\n",
         TEXT_UTF8_NOTE, 0, gWritten},
        {"a byte-order mark: a failed run", b, {"b.txt"}, NO_INPUT, NOT_ASSIGNED, TEXT_UTF8_NOTE,
         1, b},
        {"a byte-order mark alone", {{"e.txt", BOM}}, {"e.txt"}, NO_INPUT, NOT_ASSIGNED,
         TEXT_UTF8_NOTE, 1, {{"e.txt", BOM}}},
        {"under --check", g, {"--check", "g.txt"}, NO_INPUT, GROSS_REPORTS, TEXT_UTF8_NOTE, 0, g},
        {"under --strict", g, {"--strict", "g.txt"}, NO_INPUT, "skipped : \x9F{\n",
         TEXT_UTF8_NOTE, 1, g},
        {"standard output as the file: everything on standard error, the note last", {}, {"-"},
         GROSS, GROSS_FILE, GROSS_REPORTS + TEXT_UTF8_NOTE, 0, {}},
        {"a source that compiles cleanly", u, {"--check", "u.txt"}, NO_INPUT, "",
         TEXT_UTF8_NOTE, 0, u},
        {"with --code-page: no note", u, {"--code-page=850", "u.txt"}, NO_INPUT, "", "", 0,
         uWritten},
        {"-q: no note", g, {"-q", "g.txt"}, NO_INPUT, "", "", 0, gWritten},
        {"ASCII only: no note", {{"a.txt", TWO_MACRO_SOURCE}}, {"a.txt"}, NO_INPUT, "", "", 0,
         {{"a.txt", TWO_MACRO_SOURCE}, {"a.MAC", TWO_MACRO_FILE}}},
        {"a code page 437 byte: no note", c, {"--check", "c.txt"}, NO_INPUT, "", "", 0, c},
        {"UTF-8 and one byte that is not: no note", m, {"--check", "m.txt"}, NO_INPUT, "", "", 0,
         m},
        {"an overlong form: no note", o, {"--check", "o.txt"}, NO_INPUT, "", "", 0, o},
        {"a surrogate: no note", h, {"--check", "h.txt"}, NO_INPUT, "", "", 0, h},
        {"a file message: no source, no note", {}, {"none.txt"}, NO_INPUT, TEXT_NOT_FOUND, "", 1,
         {}},
    });
    // clang-format on

    // The note comes after a failed write too.
    const ShellCase full = {"a write that fails, then the note",
                            g,
                            "exec \"$0\" g.txt - > /dev/full",
                            "",
                            GROSS_REPORTS + TEXT_CANNOT_WRITE + TEXT_UTF8_NOTE,
                            1,
                            g};
    expect_shell(kastrel_path(), full);
}

TEST(Hints, MirvaneTellsOfADoubleByteFirstByteTheTextCannotCarryBack)
{
    // Fn+F1 types a and the first byte 0x81, which the header of Fn+F2 follows.
    const std::string file =
        macro_file({{1, "", hex_bytes("61 1E 81 FF")}, {2, "", hex_bytes("62 30")}});
    const std::string text = "{Fn+F1}=\"\",\na\x81\r\n\r\n{Fn+F2}=\"\",\nb\r\n\r\n";
    const Files in = {{"IN.MAC", file}};
    const Files written = {{"IN.MAC", file}, {"IN.TXT", text}};
    const std::string note = text_lead_note(1);
    // clang-format off
    expect_rows(mirvane_path(), {
        {"the text, then the note", in, {"IN"}, NO_INPUT, "", note, 0, written},
        {"to standard output", in, {"IN", "-"}, NO_INPUT, text, note, 0, in},
        {"-q: no note", in, {"-q", "IN"}, NO_INPUT, "", "", 0, written},
        {"--code-page=437: 0x81 is a character of its own", in, {"--code-page=437", "IN", "-"},
         NO_INPUT, "{Fn+F1}=\"\",\na\xC3\xBC\r\n\r\n{Fn+F2}=\"\",\nb\r\n\r\n", "", 0, in},
        {"a first byte with its second: no note", {{"P.MAC", macro_file({{1, "",
         hex_bytes("81 FF 61 1E")}, {2, "", hex_bytes("62 30")}})}}, {"P", "-"}, NO_INPUT,
         "{Fn+F1}=\"\",\n\x81" "a\r\n\r\n{Fn+F2}=\"\",\nb\r\n\r\n", "", 0,
         {{"P.MAC", macro_file({{1, "", hex_bytes("81 FF 61 1E")}, {2, "", hex_bytes("62 30")}})}}},
    });
    // clang-format on
    const ShellCase dump = {
        "--dump: no note", in, "exec \"$0\" --dump IN - > /dev/null", "", "", 0, in};
    expect_shell(mirvane_path(), dump);
}

TEST(Quiet, DropsReportsAndNotesButNeverWhatEndsTheRun)
{
    const Files s = {{"s.txt", SKIPPING}};
    const Files sWritten = {{"s.txt", SKIPPING}, {"s.MAC", SKIPPING_FILE}};
    const Files f = {{"f.txt", FAILING}};
    // clang-format off
    expect_rows(kastrel_path(), {
        {"-q: no reports", s, {"-q", "s.txt"}, NO_INPUT, "", "", 0, sWritten},
        {"--quiet", s, {"s.txt", "--quiet"}, NO_INPUT, "", "", 0, sWritten},
        {"--quiet --locate", s, {"--quiet", "--locate", "s.txt"}, NO_INPUT, "", "", 0, sWritten},
        {"--quiet --check", s, {"--quiet", "--check", "s.txt"}, NO_INPUT, "", "", 0, s},
        {"--strict: the report that ends the run stays", s, {"-q", "--strict", "s.txt"},
         NO_INPUT, FIRST_SKIPPED, "", 1, s},
        {"--strict --locate", s, {"-q", "--strict", "--locate", "s.txt"}, NO_INPUT,
         "s.txt:1:14: error: " + FIRST_SKIPPED, "", 1, s},
        {"a run-ending message stays", f, {"-q", "f.txt"}, NO_INPUT, NOT_ASSIGNED, "", 1, f},
        {"a file message stays", {}, {"-q", "none.txt"}, NO_INPUT, TEXT_NOT_FOUND, "", 1, {}},
        {"standard output as the file", {}, {"-q", "-"}, SKIPPING, SKIPPING_FILE, "", 0, {}},
        {"a command-line error stays", s, {"-q", "--frob", "s.txt"}, NO_INPUT,
         k_usage_after(text_unknown_option("--frob")), "", 2, s},
        {"--help is as it is", s, {"-q", "--help"}, NO_INPUT, text_kastrel_help(), "", 0, s},
    });
    expect_rows(mirvane_path(), {
        {"mirvane: a refusal stays", {}, {"-q", "-"}, "plain", "", text_not_macro_file("-"), 1,
         {}},
    });
    // clang-format on
}

}  // namespace
