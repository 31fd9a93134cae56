// The command lines of both built programs: options anywhere until "--", help and version
// before everything, unknown options and values, what counts as a file name, "-" for the
// standard streams, the channel of the diagnostics, the terminal refusal and the same-file
// refusal through redirections. Every row checks both output streams, the status and the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "key_names.h"
#include "macro_files.h"
#include "stream_case.h"

namespace {

const std::string OLD = "former contents\n";
const std::string OLD_MAC = "SM former contents\n";  // a former system macro file

// Two reports, at line 1 column 14 and line 2 column 3; the file is still written.
const std::string SKIPPING = "{Fn+F1}=\"T\",a{HELP}\r\n\tb}";
// The skipped {HELP} and the stray brace leave no bytes behind, and neither do the line break and
// the tab: only a (61 1E) and b (62 30) remain under the title T.
const std::string SKIPPING_FILE = expected_file({{1, "T", "61 1E 62 30"}});
const std::string SKIPPED = "skipped : {HELP}\nskipped : }\n";
// What a run under --strict prints: the second report must be absent, because the first one ends
// the run.
const std::string FIRST_SKIPPED = "skipped : {HELP}\n";

std::string skipped_at(const std::string& name)
{
    return name + ":1:14: warning: skipped : {HELP}\n" + name + ":2:3: warning: skipped : }\n";
}

// A bad header at line 2 column 2.
const std::string FAILING = "{Fn+F1}=a\r\n\t{Fn+F0}=b";

const std::string K_USAGE = TEXT_KASTREL_USAGE;
const std::string M_USAGE = TEXT_MIRVANE_USAGE;
const std::string NOT_ASSIGNED = TEXT_NOT_ASSIGNED;

// The complaint comes first and the usage banner follows directly, both on the same stream. Rows
// compare the whole text, so a missing banner fails as well.
std::string k_unknown(const char* option)
{
    return text_unknown_option(option) + K_USAGE;
}

std::string m_unknown(const char* option)
{
    return text_unknown_option(option) + M_USAGE;
}

TEST(KastrelOptions, HelpAndVersionWinOverEverythingAndOpenNothing)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const std::string help = text_kastrel_help();
    const std::string version = TEXT_KASTREL_VERSION;
    // clang-format off
    expect_kastrel({
        {"--help", a, {"--help"}, NO_INPUT, help, "", 0, a},
        {"-h", a, {"-h"}, NO_INPUT, help, "", 0, a},
        {"--version", a, {"--version"}, NO_INPUT, version, "", 0, a},
        {"--help after two names", a, {"a.txt", "out", "--help"}, NO_INPUT, help, "", 0, a},
        {"--version, three names", a, {"a", "b", "c", "--version"}, NO_INPUT, version, "", 0, a},
        {"--help, then an unknown option", a, {"--help", "--frob"}, NO_INPUT, help, "", 0, a},
        {"an unknown option, then -h", a, {"--frob", "a.txt", "-h"}, NO_INPUT, help, "", 0, a},
        {"a value, then -h", a, {"--code-page=437", "-h"}, NO_INPUT, help, "", 0, a},
        {"an unknown value, then --help", a, {"--code-page=12", "--help"}, NO_INPUT, help, "", 0,
         a},
        {"--version first", a, {"--version", "--help"}, NO_INPUT, version, "", 0, a},
        {"-h first", a, {"-h", "--version"}, NO_INPUT, help, "", 0, a},
        {"--help over --list-keys", a, {"--list-keys", "--help"}, NO_INPUT, help, "", 0, a},
        {"--help over --check", a, {"--check", "a.txt", "--help"}, NO_INPUT, help, "", 0, a},
        {"--help with - as output: still standard output", a, {"a.txt", "-", "--help"}, NO_INPUT,
         help, "", 0, a},
        {"--version with - as input", {}, {"-", "--version"}, TWO_MACRO_SOURCE, version, "", 0,
         {}},
        {"--help after -- is a file name", a, {"--", "--help"}, NO_INPUT, TEXT_NOT_FOUND, "", 1,
         a},
    });
    // clang-format on
}

TEST(KastrelOptions, UnknownOptionsAndValuesGiveTheBannerAndOpenNothing)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const std::string noValue = text_needs_value("--code-page") + K_USAGE;
    auto badValue = [](const char* value) {
        return text_unknown_value(value, "--code-page") + K_USAGE;
    };
    // clang-format off
    expect_kastrel({
        {"a long option", a, {"--frobnicate", "a.txt"}, NO_INPUT, k_unknown("--frobnicate"), "",
         2, a},
        {"after the file name", a, {"a.txt", "--frob"}, NO_INPUT, k_unknown("--frob"), "", 2, a},
        {"a short option", a, {"-x", "a.txt"}, NO_INPUT, k_unknown("-x"), "", 2, a},
        {"a dash and a digit", a, {"a.txt", "-1"}, NO_INPUT, k_unknown("-1"), "", 2, a},
        {"three dashes", a, {"---", "a.txt"}, NO_INPUT, k_unknown("---"), "", 2, a},
        {"case counts", a, {"--Locate", "a.txt"}, NO_INPUT, k_unknown("--Locate"), "", 2, a},
        {"an ambiguous prefix", a, {"--c", "a.txt"}, NO_INPUT, text_ambiguous("--c") + K_USAGE,
         "", 2, a},
        {"a flag given a value", a, {"--locate=yes", "a.txt"}, NO_INPUT,
         k_unknown("--locate=yes"), "", 2, a},
        {"--help given a value", a, {"--help=1"}, NO_INPUT, k_unknown("--help=1"), "", 2, a},
        {"the other program's option", a, {"--dump", "a.txt"}, NO_INPUT, k_unknown("--dump"), "",
         2, a},
        {"an unknown name with a value", a, {"--page=437", "a.txt"}, NO_INPUT,
         k_unknown("--page=437"), "", 2, a},
        {"--code-page without a value", a, {"a.txt", "--code-page"}, NO_INPUT, noValue, "", 2, a},
        {"--code-page= with an empty value", a, {"a.txt", "--code-page="}, NO_INPUT, noValue, "",
         2, a},
        {"an unknown code page", a, {"--code-page=12", "a.txt"}, NO_INPUT, badValue("12"), "", 2,
         a},
        {"a value that is no number", a, {"--code-page=utf8", "a.txt"}, NO_INPUT,
         badValue("utf8"), "", 2, a},
        {"a value with an equals sign", a, {"--code-page=4=37", "a.txt"}, NO_INPUT,
         badValue("4=37"), "", 2, a},
        {"an option holding %s", a, {"--%s%d", "a.txt"}, NO_INPUT, k_unknown("--%s%d"), "", 2, a},
        {"a value holding %s", a, {"--code-page=%s", "a.txt"}, NO_INPUT, badValue("%s"), "", 2,
         a},
        {"the first bad option: a value", a, {"--code-page=1", "--frob", "a.txt"}, NO_INPUT,
         badValue("1"), "", 2, a},
        {"the first bad option: a name", a, {"--frob", "--code-page=1", "a.txt"}, NO_INPUT,
         k_unknown("--frob"), "", 2, a},
        {"no file name", {}, {"--frob"}, NO_INPUT, k_unknown("--frob"), "", 2, {}},
        {"three file names", a, {"a", "b", "c", "--frob"}, NO_INPUT, k_unknown("--frob"), "", 2,
         a},
        {"before --list-keys", a, {"--list-keys", "--frob"}, NO_INPUT, k_unknown("--frob"), "", 2,
         a},
        {"- as output: on standard error", a, {"--frob", "a.txt", "-"}, NO_INPUT, "",
         k_unknown("--frob"), 2, a},
        {"- as the only name: on standard error", {}, {"-", "--frob"}, TWO_MACRO_SOURCE, "",
         k_unknown("--frob"), 2, {}},
        {"--check -: no output, standard output", {}, {"--check", "-", "--frob"},
         TWO_MACRO_SOURCE, k_unknown("--frob"), "", 2, {}},
    });
    // clang-format on
}

TEST(KastrelOptions, OnlyFileNamesAreCounted)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    // clang-format off
    expect_kastrel({
        {"an option and no name", a, {"--locate"}, NO_INPUT, K_USAGE, "", 2, a},
        {"-- alone", a, {"--"}, NO_INPUT, K_USAGE, "", 2, a},
        {"options and three names", a, {"--strict", "a.txt", "--locate", "b", "c"}, NO_INPUT,
         K_USAGE, "", 2, a},
        {"three names with -: standard output", a, {"a.txt", "-", "x"}, NO_INPUT, K_USAGE, "", 2,
         a},
        {"--check and no name", a, {"--check"}, NO_INPUT, TEXT_CHECK_ONE_FILE + K_USAGE, "", 2,
         a},
        {"--check and two names", a, {"--check", "a.txt", "out"}, NO_INPUT,
         TEXT_CHECK_ONE_FILE + K_USAGE, "", 2, a},
        {"--check between two names", a, {"a.txt", "--check", "-"}, NO_INPUT,
         TEXT_CHECK_ONE_FILE + K_USAGE, "", 2, a},
        {"two options and two names", a, {"--locate", "a.txt", "--strict", "out"}, NO_INPUT, "",
         "", 0, {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}}},
    });
    // clang-format on
}

TEST(KastrelOptions, EachOptionAloneAndCombined)
{
    const Files s = {{"s.txt", SKIPPING}, {"s.MAC", OLD_MAC}};
    const Files sWritten = {{"s.txt", SKIPPING}, {"s.MAC", SKIPPING_FILE}};
    const Files sOnly = {{"s.txt", SKIPPING}};
    const Files sToO = {{"s.txt", SKIPPING}, {"o.MAC", SKIPPING_FILE}};
    const Files f = {{"f.txt", FAILING}, {"f.MAC", OLD_MAC}};
    const Files m = {{"m.MAC", SKIPPING}};
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const Files aWritten = {{"a.txt", TWO_MACRO_SOURCE}, {"a.MAC", TWO_MACRO_FILE}};
    // UTF-8 with a byte-order mark: é is 0x82 in code pages 437 and 850, the euro sign is in
    // neither.
    const std::string utf8 = "\xEF\xBB\xBF{Fn+F1}=\"\xC3\xA9\",\xC3\xA9\r\n";
    const std::string euro = utf8 + "\t\xE2\x82\xAC";
    const Files u = {{"u.txt", utf8}};
    const Files uWritten = {{"u.txt", utf8}, {"u.MAC", expected_file({{1, "\x82", "82 FF"}})}};
    const Files e = {{"e.txt", euro}};
    // clang-format off
    expect_kastrel({
        {"no option", s, {"s.txt"}, NO_INPUT, SKIPPED, "", 0, sWritten},
        {"--locate", s, {"--locate", "s.txt"}, NO_INPUT, skipped_at("s.txt"), "", 0, sWritten},
        {"--locate after the names", sOnly, {"s.txt", "o", "--locate"}, NO_INPUT,
         skipped_at("s.txt"), "", 0, sToO},
        {"--locate between the names", sOnly, {"s.txt", "--locate", "o"}, NO_INPUT,
         skipped_at("s.txt"), "", 0, sToO},
        {"--locate: the source name as given", sOnly, {"--locate", "./s.txt", "o"}, NO_INPUT,
         skipped_at("./s.txt"), "", 0, sToO},
        {"--locate: a run-ending diagnostic", f, {"--locate", "f.txt"}, NO_INPUT,
         "f.txt:2:2: error: " + NOT_ASSIGNED, "", 1, f},
        {"--locate: a file message names its file", {}, {"--locate", "none.txt"}, NO_INPUT,
         located_error("none.txt", TEXT_NOT_FOUND), "", 1, {}},
        {"--locate: the same-file refusal names the output", m, {"m.MAC", "--locate"}, NO_INPUT,
         located_error("m.MAC", TEXT_SAME_FILE), "", 1, m},
        {"--strict: the first report ends the run", s, {"--strict", "s.txt"}, NO_INPUT,
         FIRST_SKIPPED, "", 1, s},
        {"--strict: two names", {{"s.txt", SKIPPING}, {"o.bin", OLD_MAC}}, {"s.txt", "o.bin",
         "--strict"}, NO_INPUT, FIRST_SKIPPED, "", 1, {{"s.txt", SKIPPING}, {"o.bin", OLD_MAC}}},
        {"--strict: nothing created", sOnly, {"--strict", "s.txt"}, NO_INPUT, FIRST_SKIPPED, "", 1,
         sOnly},
        {"--strict --locate", s, {"--strict", "--locate", "s.txt"}, NO_INPUT,
         "s.txt:1:14: error: " + FIRST_SKIPPED, "", 1, s},
        {"--strict: a source without reports", a, {"--strict", "a.txt"}, NO_INPUT, "", "", 0,
         aWritten},
        {"--check: reports, no file written", s, {"--check", "s.txt"}, NO_INPUT, SKIPPED, "", 0,
         s},
        {"--check: nothing created", sOnly, {"s.txt", "--check"}, NO_INPUT, SKIPPED, "", 0, sOnly},
        {"--check --locate", s, {"--check", "--locate", "s.txt"}, NO_INPUT, skipped_at("s.txt"),
         "", 0, s},
        {"--check --strict", s, {"--check", "--strict", "s.txt"}, NO_INPUT, FIRST_SKIPPED, "", 1,
         s},
        {"--check --strict --locate", s, {"--locate", "--check", "--strict", "s.txt"}, NO_INPUT,
         "s.txt:1:14: error: " + FIRST_SKIPPED, "", 1, s},
        {"--check: a failing source", f, {"--check", "f.txt"}, NO_INPUT, NOT_ASSIGNED, "", 1, f},
        {"--check: a .MAC source is no same file", m, {"--check", "m.MAC"}, NO_INPUT, SKIPPED, "",
         0, m},
        {"--check: a missing source", {}, {"--check", "none.txt"}, NO_INPUT, TEXT_NOT_FOUND, "", 1,
         {}},
        {"--: an option-like source name", {{"--strict", SKIPPING}}, {"--", "--strict"}, NO_INPUT,
         SKIPPED, "", 0, {{"--strict", SKIPPING}, {"--strict.MAC", SKIPPING_FILE}}},
        {"--: options before it count", {{"--check", SKIPPING}}, {"--locate", "--", "--check"},
         NO_INPUT, skipped_at("--check"), "", 0,
         {{"--check", SKIPPING}, {"--check.MAC", SKIPPING_FILE}}},
        {"--: a second -- is a file name", sOnly, {"--", "s.txt", "--"}, NO_INPUT, SKIPPED, "", 0,
         {{"s.txt", SKIPPING}, {"--.MAC", SKIPPING_FILE}}},
        {"--code-page=437", u, {"--code-page=437", "u.txt"}, NO_INPUT, "", "", 0, uWritten},
        {"--code-page=850 --strict --locate", e, {"--strict", "--code-page=850", "--locate",
         "e.txt"}, NO_INPUT, "e.txt:2:2: error: " + text_cannot_type("20AC", 850), "", 1, e},
        {"no --code-page: the byte-order mark is typed, then the note", u, {"--locate", "u.txt"},
         NO_INPUT, "u.txt:1:1: error: " + NOT_ASSIGNED, TEXT_UTF8_NOTE, 1, u},
    });
    // clang-format on
}

// The key table written out by the renderer's rule, independently of the program: a fixed form
// for thirteen names, otherwise the '{' and the first letter as they are, a character after a
// '+' as it is, and the other letters in lower case.
std::string written_form(const std::string& name)
{
    // These names cannot come from the general rule: it would turn "{DOS}" into "{Dos}", could not
    // put the space into "{LapLink RA}", and would leave the first letter of "{cc:Mail}" as a
    // capital. A new key whose spelling departs from the rule needs an entry here.
    static const std::map<std::string, std::string> fixed = {
        {"{PGUP}", "{PgUp}"},
        {"{SHIFT+PGUP}", "{Shift+PgUp}"},
        {"{CTRL+PGUP}", "{Ctrl+PgUp}"},
        {"{PGDN}", "{PgDn}"},
        {"{SHIFT+PGDN}", "{Shift+PgDn}"},
        {"{CTRL+PGDN}", "{Ctrl+PgDn}"},
        {"{BACKSP}", "{BackSp}"},
        {"{CTRL+BACKSP}", "{Ctrl+BackSp}"},
        {"{NOTETAKER}", "{NoteTaker}"},
        {"{DOS}", "{DOS}"},
        {"{WORLDTIME}", "{WorldTime}"},
        {"{LAPLINKRA}", "{LapLink RA}"},
        {"{CC:MAIL}", "{cc:Mail}"},
    };
    const auto found = fixed.find(name);
    if (found != fixed.end())
        return found->second;
    // The brace and the first letter are copied before the loop, so the loop can look back at
    // name[i - 1] from its first step.
    std::string written = name.substr(0, 2);
    for (std::size_t i = 2; i < name.size(); ++i) {
        char c = name[i];
        // The test looks at the original name, not at the text written so far. Letters are
        // compared by range, so the result does not depend on the locale.
        if (name[i - 1] != '+' && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        written += c;
    }
    return written;
}

std::string expected_key_list()
{
    std::string list;
    for (const KeyNameEntry& key : key_name_table) {
        if (key.name == nullptr || key.name[0] == '\0')
            break;  // the end marker
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02X %02X", key.charCode, key.scanCode);
        list += written_form(key.name) + "  " + pair + "\n";
    }
    return list + "{Alt}  08 7E 08 FE\n";
}

TEST(KastrelOptions, ListKeysPrintsTheKeyTableInItsOrder)
{
    const std::string list = expected_key_list();
    // Rows by hand, so that a fault shared by the table and the rule above still shows.
    const std::string first = "{F1}  00 3B\n";
    const std::string last = "{Alt+Menu}  00 CB\n{Alt}  08 7E 08 FE\n";
    ASSERT_GE(list.size(), first.size() + last.size());
    EXPECT_EQ(list.substr(0, first.size()), first);
    EXPECT_EQ(list.substr(list.size() - last.size()), last);
    for (const char* row : {"\n{Enter}  0D 1C\n", "\n{LapLink RA}  00 AB\n", "\n{cc:Mail}  00 BF\n",
                            "\n{Fn+F10}  0A 00\n", "\n{Shift+Space}  20 39\n", "\n{123}  00 BC\n",
                            "\n{Ctrl+BackSp}  7F 0E\n", "\n{Shift+End}  31 4F\n"})
        EXPECT_NE(list.find(row), std::string::npos) << row;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 181);

    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    // clang-format off
    expect_kastrel({
        {"--list-keys", {}, {"--list-keys"}, NO_INPUT, list, "", 0, {}},
        {"opens no file", a, {"--list-keys", "a.txt"}, NO_INPUT, list, "", 0, a},
        {"three names", a, {"a", "b", "c", "--list-keys"}, NO_INPUT, list, "", 0, a},
        {"- as a name: standard output", {}, {"-", "--list-keys"}, TWO_MACRO_SOURCE, list, "", 0,
         {}},
        {"other options", a, {"--check", "--list-keys", "--locate", "a.txt"}, NO_INPUT, list, "",
         0, a},
    });
    // clang-format on
}

TEST(KastrelStreams, DashIsStandardInputAndStandardOutput)
{
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    const Files out = {{"OUT.MAC", TWO_MACRO_FILE}};
    const Files oldOut = {{"OUT.MAC", OLD_MAC}};
    // clang-format off
    expect_kastrel({
        {"- reads standard input, writes standard output", {}, {"-"}, TWO_MACRO_SOURCE,
         TWO_MACRO_FILE, "", 0, {}},
        {"- - likewise", {}, {"-", "-"}, TWO_MACRO_SOURCE, TWO_MACRO_FILE, "", 0, {}},
        {"-- - is still standard input", {}, {"--", "-"}, TWO_MACRO_SOURCE, TWO_MACRO_FILE, "", 0,
         {}},
        {"a named source to standard output", a, {"a.txt", "-"}, NO_INPUT, TWO_MACRO_FILE, "", 0,
         a},
        {"reports on standard error", {}, {"-"}, SKIPPING, SKIPPING_FILE, SKIPPED, 0, {}},
        {"located reports name standard input -", {}, {"--locate", "-"}, SKIPPING, SKIPPING_FILE,
         skipped_at("-"), 0, {}},
        {"a failed run writes nothing to standard output", {}, {"-"}, FAILING, "", NOT_ASSIGNED,
         1, {}},
        {"located, on standard error", {}, {"-", "--locate"}, FAILING, "",
         "-:2:2: error: " + NOT_ASSIGNED, 1, {}},
        {"--strict writes nothing to standard output", {}, {"--strict", "-"}, SKIPPING, "",
         FIRST_SKIPPED, 1, {}},
        {"an empty standard input has no header", {}, {"--locate", "-"}, "", "",
         "-:1:1: error: " + NOT_ASSIGNED, 1, {}},
        {"a missing source with - as output", {}, {"none.txt", "-"}, NO_INPUT, "", TEXT_NOT_FOUND,
         1, {}},
        {"- OUT names OUT.MAC", {}, {"-", "OUT"}, TWO_MACRO_SOURCE, "", "", 0, out},
        {"- OUT. names OUT.MAC", {}, {"-", "OUT."}, TWO_MACRO_SOURCE, "", "", 0, out},
        {"- OUT.BIN keeps its extension", {}, {"-", "OUT.BIN"}, TWO_MACRO_SOURCE, "", "", 0,
         {{"OUT.BIN", TWO_MACRO_FILE}}},
        {"- OUT replaces OUT.MAC", oldOut, {"-", "OUT"}, TWO_MACRO_SOURCE, "", "", 0, out},
        {"- OUT: reports on standard output", {}, {"-", "OUT"}, SKIPPING, SKIPPED, "", 0,
         {{"OUT.MAC", SKIPPING_FILE}}},
        {"- OUT: a failed run keeps OUT.MAC", oldOut, {"-", "OUT"}, FAILING, NOT_ASSIGNED, "", 1,
         oldOut},
        {"- OUT --strict keeps OUT.MAC", oldOut, {"--strict", "-", "OUT"}, SKIPPING,
         FIRST_SKIPPED, "", 1, oldOut},
        {"--check -: no output, reports on standard output", {}, {"--check", "-"}, SKIPPING,
         SKIPPED, "", 0, {}},
        {"--check --locate -", {}, {"--check", "--locate", "-"}, FAILING,
         "-:2:2: error: " + NOT_ASSIGNED, "", 1, {}},
    });
    // clang-format on
}

// A pseudo-terminal as standard output: kastrel writes no binary file to it, and says why.
TEST(KastrelStreams, TerminalIsRefusedAsOutput)
{
    const std::string NOT_CREATED_ON_TERMINAL =
        std::string(TEXT_CANNOT_CREATE) + TEXT_KASTREL_TERMINAL_NOTE;
    RunOptions terminal;
    terminal.stdoutTerminal = true;
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    // clang-format off
    expect_kastrel({
        {"- to a terminal", {}, {"-"}, TWO_MACRO_SOURCE, "", NOT_CREATED_ON_TERMINAL, 1, {}},
        {"a named source to a terminal", a, {"a.txt", "-"}, NO_INPUT, "",
         NOT_CREATED_ON_TERMINAL, 1, a},
        {"refused before the compile", {}, {"--locate", "-"}, FAILING, "",
         located_error("-", TEXT_CANNOT_CREATE) + TEXT_KASTREL_TERMINAL_NOTE, 1, {}},
        {"-q: no note", {}, {"-q", "-"}, TWO_MACRO_SOURCE, "", TEXT_CANNOT_CREATE, 1, {}},
        {"the terminal by a device name", a, {"a.txt", "/dev/./stdout"}, NO_INPUT, "",
         std::string(TEXT_CANNOT_CREATE) + TEXT_KASTREL_TERMINAL_NOTE, 1, a},
        {"--check writes no file: reports on the terminal", {}, {"--check", "-"}, SKIPPING,
         SKIPPED, "", 0, {}},
        {"a file output: reports on the terminal", {{"s.txt", SKIPPING}}, {"s.txt"}, NO_INPUT,
         SKIPPED, "", 0, {{"s.txt", SKIPPING}, {"s.MAC", SKIPPING_FILE}}},
        {"--list-keys on a terminal", {}, {"--list-keys"}, NO_INPUT, expected_key_list(), "", 0,
         {}},
    }, terminal);
    // clang-format on
}

// These rows need a shell because the input or output is a file the program never sees by name.
// The refusal therefore cannot come from comparing the arguments.
TEST(KastrelStreams, SameFileAndFailedWritesThroughRedirections)
{
    // The file has an output's name but holds source text. Without the refusal the run would
    // compile it and overwrite it, and the comparison of the files afterwards would show that.
    const Files out = {{"OUT.MAC", TWO_MACRO_SOURCE}};
    // Output is redirected with ">>" onto the source because ">" would make the shell empty the
    // file before the program starts. Through exec the program takes the place of the shell, so
    // the status checked is its own. On Linux, writes to /dev/full fail for lack of space, which
    // gives a write error after a successful compile.
    const Files a = {{"a.txt", TWO_MACRO_SOURCE}};
    // clang-format off
    const ShellCase rows[] = {
        {"- OUT, OUT.MAC as standard input", out, "exec \"$0\" - OUT < OUT.MAC", TEXT_SAME_FILE,
         "", 1, out},
        {"- OUT.MAC, OUT.MAC as standard input", out, "exec \"$0\" - OUT.MAC < OUT.MAC",
         TEXT_SAME_FILE, "", 1, out},
        {"- -, the source as standard input and output", a, "exec \"$0\" - - < a.txt >> a.txt",
         "", TEXT_SAME_FILE, 1, a},
        {"a named source, standard output appended to it", a, "exec \"$0\" a.txt - >> a.txt", "",
         TEXT_SAME_FILE, 1, a},
        {"a regular standard input that is not the output", a, "exec \"$0\" - b < a.txt", "", "",
         0, {{"a.txt", TWO_MACRO_SOURCE}, {"b.MAC", TWO_MACRO_FILE}}},
        {"standard output that cannot be written", a, "exec \"$0\" a.txt - > /dev/full", "",
         TEXT_CANNOT_WRITE, 1, a},
    };
    // clang-format on
    for (const ShellCase& row : rows)
        expect_shell(kastrel_path(), row);
}

const std::string NOT_MACRO = "hello, this is text\r\n";
// One byte short of a complete file. That is the smallest possible cut, so a check that only looks
// at the beginning of the file would miss it.
const std::string TRUNCATED = TWO_MACRO_FILE.substr(0, TWO_MACRO_FILE.size() - 1);

TEST(MirvaneOptions, HelpVersionUnknownOptionsAndCount)
{
    const Files in = {{"IN.MAC", TWO_MACRO_FILE}};
    const std::string help = text_mirvane_help();
    const std::string version = TEXT_MIRVANE_VERSION;
    const std::string noValue = text_needs_value("--code-page") + M_USAGE;
    // clang-format off
    expect_mirvane({
        {"--help", in, {"--help"}, NO_INPUT, help, "", 0, in},
        {"-h after two names", in, {"IN", "OUT", "-h"}, NO_INPUT, help, "", 0, in},
        {"--version, three names", in, {"IN", "b", "c", "--version"}, NO_INPUT, version, "", 0,
         in},
        {"--version first", in, {"--version", "-h"}, NO_INPUT, version, "", 0, in},
        {"an unknown option, then --help", in, {"--frob", "IN", "--help"}, NO_INPUT, help, "", 0,
         in},
        {"an unknown value, then --help", in, {"--code-page=1", "--help"}, NO_INPUT, help, "", 0,
         in},
        {"--help after -- is a file name", in, {"IN", "--", "--help"}, NO_INPUT, "", "", 0,
         {{"IN.MAC", TWO_MACRO_FILE}, {"--help", TWO_MACRO_TEXT}}},
        {"an unknown option", in, {"--frobnicate", "IN"}, NO_INPUT, m_unknown("--frobnicate"), "",
         2, in},
        {"kastrel's --strict", in, {"--strict", "IN"}, NO_INPUT, m_unknown("--strict"), "", 2, in},
        {"kastrel's --check", in, {"--check", "IN"}, NO_INPUT, m_unknown("--check"), "", 2, in},
        {"kastrel's --list-keys", in, {"--list-keys"}, NO_INPUT, m_unknown("--list-keys"), "", 2,
         in},
        {"--dump given a value", in, {"--dump=all", "IN"}, NO_INPUT, m_unknown("--dump=all"), "",
         2, in},
        {"a short option", in, {"-d", "IN"}, NO_INPUT, m_unknown("-d"), "", 2, in},
        {"--code-page without a value", in, {"IN", "--code-page"}, NO_INPUT, noValue, "", 2, in},
        {"--code-page= with an empty value", in, {"--code-page=", "IN"}, NO_INPUT, noValue, "", 2,
         in},
        {"an unknown code page", in, {"IN", "--code-page=1252"}, NO_INPUT,
         text_unknown_value("1252", "--code-page") + M_USAGE, "", 2, in},
        {"the first bad option", in, {"--code-page=7", "--frob", "IN"}, NO_INPUT,
         text_unknown_value("7", "--code-page") + M_USAGE, "", 2, in},
        {"- as output: on standard error", in, {"--frob", "IN", "-"}, NO_INPUT, "",
         m_unknown("--frob"), 2, in},
        {"- as the only name: on standard error", {}, {"-", "--frob"}, TWO_MACRO_FILE, "",
         m_unknown("--frob"), 2, {}},
        {"an option and no name", in, {"--dump"}, NO_INPUT, M_USAGE, "", 2, in},
        {"-- alone", in, {"--"}, NO_INPUT, M_USAGE, "", 2, in},
        {"options and three names", in, {"--dump", "IN", "b", "--code-page=437", "c"}, NO_INPUT,
         M_USAGE, "", 2, in},
        {"--: an option-like input name", {{"-h.MAC", TWO_MACRO_FILE}}, {"--", "-h"}, NO_INPUT,
         "", "", 0, {{"-h.MAC", TWO_MACRO_FILE}, {"-h.TXT", TWO_MACRO_TEXT}}},
    });
    // clang-format on
}

TEST(MirvaneStreams, DashIsStandardInputAndStandardOutput)
{
    const Files in = {{"IN.MAC", TWO_MACRO_FILE}};
    // No extension is added to a second name, so the old output is plain "OUT". An input that is
    // no macro file must leave it unchanged.
    const Files oldOut = {{"OUT", OLD}};
    // The title and the typed character 0x82 are é in code page 850; in 932, 0x82 is a lead
    // byte without a trail.
    const Files cp = {{"CP.MAC", macro_file({{1, "\x82", hex_bytes("82 FF")}})}};
    // The text comes out as UTF-8, so each single byte 82 of the file turns into the two bytes C3
    // A9, in the title as well as in the typed keys.
    const std::string cpText = "{Fn+F1}=\"\xC3\xA9\",\n\xC3\xA9\r\n\r\n";
    // clang-format off
    expect_mirvane({
        {"- reads standard input, writes standard output", {}, {"-"}, TWO_MACRO_FILE,
         TWO_MACRO_TEXT, "", 0, {}},
        {"- - likewise", {}, {"-", "-"}, TWO_MACRO_FILE, TWO_MACRO_TEXT, "", 0, {}},
        {"- with more bytes than are ever read", {}, {"-"}, TWO_MACRO_FILE +
         std::string(700000, 'x'), TWO_MACRO_TEXT, "", 0, {}},
        {"-- - is still standard input", {}, {"--", "-"}, TWO_MACRO_FILE, TWO_MACRO_TEXT, "", 0,
         {}},
        {"a named input to standard output", in, {"IN", "-"}, NO_INPUT, TWO_MACRO_TEXT, "", 0, in},
        {"- OUT writes OUT exactly", {}, {"-", "OUT"}, TWO_MACRO_FILE, "", "", 0,
         {{"OUT", TWO_MACRO_TEXT}}},
        {"- OUT. keeps the dot", {}, {"-", "OUT."}, TWO_MACRO_FILE, "", "", 0,
         {{"OUT.", TWO_MACRO_TEXT}}},
        {"not a macro file, named -", {}, {"-"}, NOT_MACRO, "", text_not_macro_file("-"), 1, {}},
        {"truncated, named -", {}, {"-"}, TRUNCATED, "", text_truncated("-"), 1, {}},
        {"- OUT: the message on standard output", oldOut, {"-", "OUT"}, NOT_MACRO,
         text_not_macro_file("-"), "", 1, oldOut},
        {"an empty standard input", {}, {"-"}, "", "", text_not_macro_file("-"), 1, {}},
        {"a missing input with - as output", {}, {"NONE", "-"}, NO_INPUT, "", TEXT_NOT_FOUND, 1,
         {}},
        {"--code-page=850 to standard output", cp, {"--code-page=850", "CP", "-"}, NO_INPUT,
         cpText, "", 0, cp},
        {"no character, on standard error", cp, {"CP", "-", "--code-page=932"}, NO_INPUT, "",
         text_no_character("82", 932), 1, cp},
        {"no character, named output: standard output", cp, {"--code-page=932", "CP"}, NO_INPUT,
         text_no_character("82", 932), "", 1, cp},
    });
    // clang-format on

    RunOptions terminal;
    // The opposite of kastrel's rule: this output is text, so a terminal is accepted and the run
    // succeeds with status 0.
    terminal.stdoutTerminal = true;
    expect_mirvane(
        {{"text may go to a terminal", {}, {"-"}, TWO_MACRO_FILE, TWO_MACRO_TEXT, "", 0, {}}},
        terminal);
}

TEST(MirvaneStreams, SameFileAndFailedWritesThroughRedirections)
{
    // In the row "IN - >> IN.MAC" the argument is only "IN", so the clash appears after the input
    // name has been completed to IN.MAC. Appending again keeps the file whole until the program
    // has looked at it.
    const Files in = {{"IN.MAC", TWO_MACRO_FILE}};
    // clang-format off
    const ShellCase rows[] = {
        {"- IN.MAC, IN.MAC as standard input", in, "exec \"$0\" - IN.MAC < IN.MAC",
         TEXT_SAME_FILE, "", 1, in},
        {"- -, the input as standard input and output", in,
         "exec \"$0\" - - < IN.MAC >> IN.MAC", "", TEXT_SAME_FILE, 1, in},
        {"a named input, standard output appended to it", in, "exec \"$0\" IN - >> IN.MAC", "",
         TEXT_SAME_FILE, 1, in},
        {"a regular standard input that is not the output", in, "exec \"$0\" - OUT < IN.MAC", "",
         "", 0, {{"IN.MAC", TWO_MACRO_FILE}, {"OUT", TWO_MACRO_TEXT}}},
        {"standard output that cannot be written", in, "exec \"$0\" IN - > /dev/full", "",
         TEXT_CANNOT_WRITE, 1, in},
    };
    // clang-format on
    for (const ShellCase& row : rows)
        expect_shell(mirvane_path(), row);
}

}  // namespace
