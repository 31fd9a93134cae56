// Named keys: bare pairs, modifier brackets and their merge, the Alt tap, chain calls and
// names that are not in the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bytes.h"
#include "expected_messages.h"
#include "key_names.h"
#include "pipeline.h"

namespace {

// A case whose source is the body of Fn+F1, title empty.
struct BodyCase {
    const char* label;
    std::string body;
    std::string printed;
    std::string bodyHex;
};

// Compiles the body under a Fn+F1 header and expects success with one macro, in slot 1 with an
// empty title. Sources that end the run do not fit here and go to check_compile directly.
void check_body(const BodyCase& c)
{
    check_compile({c.label, "{Fn+F1}=" + c.body, c.printed, true, {{1, "", c.bodyHex}}});
}

TEST(NamedKeys, MergedBracketsAltTapAndChainCallInOneBody)
{
    const std::string source = "{Fn+F1}={Shift+Up}{SHIFT+DOWN}{CTRL+A}{ALT}{ALT+F}{HELP}{Alt+x}"
                               "{<NEXT.MAC>Fn+F2}{ENTER}";
    // One Shift bracket for two keys (8 bytes), Ctrl+A (6), the Alt tap (4), one Alt bracket for F
    // and X across the skipped name (8), the chain call with its name and closing zero (12) and
    // Enter (2) make 40 bytes. The literals join without a space, so hex_bytes has to read FE08 as
    // two bytes.
    const std::string bodyHex = "83 7E 38 48 32 50 83 FE 04 7E 01 1E 04 FE 08 7E 08 FE"
                                "08 7E 00 21 00 2D 08 FE 77 77 02 4E 45 58 54 2E 4D 41"
                                "43 00 0D 1C";
    ASSERT_EQ(hex_bytes(bodyHex).size(), 40u);
    check_compile({"nine key tokens, one of them unknown",
                   source,
                   "skipped : {HELP}\n",
                   true,
                   {{1, "", bodyHex}}});
}

// A bracket opens with the modifier byte and 7E and closes with the same byte and FE: 83 for
// Shift, 04 for Ctrl, 08 for Alt. Neighbours with the same modifier share one, so two Shift keys
// take 8 bytes rather than 12. A skipped name leaves the bracket open, but a skipped character
// closes it, as do typed text, a chain call and a key with another modifier or none. The Alt tap
// is an empty bracket that does not merge with the Alt keys on either side.
TEST(NamedKeys, BracketsAndTheirMerge)
{
    const BodyCase cases[] = {
        {"one Shift key", "{SHIFT+F1}", "", "83 7E 00 54 83 FE"},
        {"two Shift keys share a bracket", "{SHIFT+UP}{SHIFT+DOWN}", "", "83 7E 38 48 32 50 83 FE"},
        {"three Shift keys share a bracket", "{SHIFT+UP}{SHIFT+UP}{SHIFT+UP}", "",
         "83 7E 38 48 38 48 38 48 83 FE"},
        {"a typed letter splits them", "{SHIFT+UP}x{SHIFT+DOWN}", "",
         "83 7E 38 48 83 FE 78 2D 83 7E 32 50 83 FE"},
        {"a skipped character splits them", "{SHIFT+UP}\x01{SHIFT+DOWN}", "skipped : \x01\n",
         "83 7E 38 48 83 FE 83 7E 32 50 83 FE"},
        {"a withdrawn double-byte character splits them", "{SHIFT+UP}\x81\x01{SHIFT+DOWN}",
         "skipped : \x81\x01\n", "83 7E 38 48 83 FE 83 7E 32 50 83 FE"},
        {"a skipped name does not split them", "{SHIFT+UP}{HELP}{SHIFT+DOWN}", "skipped : {HELP}\n",
         "83 7E 38 48 32 50 83 FE"},
        {"another modifier gives another bracket", "{SHIFT+UP}{CTRL+UP}", "",
         "83 7E 38 48 83 FE 04 7E 00 8D 04 FE"},
        {"a skipped name between two modifiers", "{ALT+F}{HELP}{CTRL+A}", "skipped : {HELP}\n",
         "08 7E 00 21 08 FE 04 7E 01 1E 04 FE"},
        {"a key without modifier splits them", "{SHIFT+UP}{UP}{SHIFT+DOWN}", "",
         "83 7E 38 48 83 FE 00 48 83 7E 32 50 83 FE"},
        {"a chain call splits them", "{SHIFT+UP}{FN+F3}{SHIFT+DOWN}", "",
         "83 7E 38 48 83 FE 77 77 03 00 83 7E 32 50 83 FE"},
        {"the Alt tap splits Alt keys", "{ALT+F}{ALT}{ALT+X}", "",
         "08 7E 00 21 08 FE 08 7E 08 FE 08 7E 00 2D 08 FE"},
        {"the Alt tap twice", "{ALT}{ALT}", "", "08 7E 08 FE 08 7E 08 FE"},
        {"an Alt key after the Alt tap", "{ALT}{ALT+A}", "", "08 7E 08 FE 08 7E 00 1E 08 FE"},
        {"three Alt letters", "{ALT+A}{ALT+B}{ALT+C}", "", "08 7E 00 1E 00 30 00 2E 08 FE"},
        {"two Ctrl letters", "{CTRL+A}{CTRL+B}", "", "04 7E 01 1E 02 30 04 FE"},
        {"Shift+Tab and Shift+Space merge", "{SHIFT+TAB}{SHIFT+SPACE}", "",
         "83 7E 00 0F 20 39 83 FE"},
        {"a skipped name first", "{HELP}{SHIFT+UP}", "skipped : {HELP}\n", "83 7E 38 48 83 FE"},
        {"Shift+Space against a typed space", "{SHIFT+SPACE} ", "", "83 7E 20 39 83 FE 20 39"},
        {"Ctrl+Backspace", "{CTRL+BACKSP}", "", "04 7E 7F 0E 04 FE"},
        {"Ctrl+Enter", "{CTRL+ENTER}", "", "04 7E 0A 1C 04 FE"},
        {"Shift+End", "{SHIFT+END}", "", "83 7E 31 4F 83 FE"},
        {"an Alt application key", "{ALT+APPT}", "", "08 7E 00 B3 08 FE"},
        {"Alt+Enter", "{ALT+ENTER}", "", "08 7E 00 1C 08 FE"},
    };
    for (const BodyCase& c : cases)
        check_body(c);
}

// A header closes the bracket of the body before it. Defining the same slot again replaces the
// first body, so just the Down pair 32 50 is left, in a bracket of its own.
TEST(NamedKeys, NoMergeAcrossAHeader)
{
    const CompileCase cases[] = {
        {"header of another slot",
         "{Fn+F1}={SHIFT+UP}{Fn+F2}={SHIFT+DOWN}",
         "",
         true,
         {{1, "", "83 7E 38 48 83 FE"}, {2, "", "83 7E 32 50 83 FE"}}},
        {"header of the same slot",
         "{Fn+F1}={SHIFT+UP}{Fn+F1}={SHIFT+DOWN}",
         "",
         true,
         {{1, "", "83 7E 32 50 83 FE"}}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Case, spaces and line ends inside the braces do not matter for the match, and a report shows the
// name in upper case: {ctrl} gives {CTRL}. ALT alone is a key, while SHIFT and CTRL alone are not.
// A skipped name adds no bytes, so {HELP}a{F11} leaves the pair of the a, 61 1E.
TEST(NamedKeys, NamesAsWritten)
{
    const BodyCase cases[] = {
        {"function key", "{F1}", "", "00 3B"},
        {"Enter", "{ENTER}", "", "0D 1C"},
        {"a colon in the name", "{CC:MAIL}", "", "00 BF"},
        {"lower case", "{cc:mail}{filer}{home}", "", "00 BF 00 A8 00 47"},
        {"lower-case Alt is the Alt tap", "{alt}", "", "08 7E 08 FE"},
        {"mixed case", "{Shift+F1}", "", "83 7E 00 54 83 FE"},
        {"spaces inside braces", "{SHIFT + F3}", "", "83 7E 00 56 83 FE"},
        {"a name with a space", "{LapLink RA}", "", "00 AB"},
        {"a line end inside braces", "{EN\r\nTER}", "", "0D 1C"},
        {"bare Shift is not a key", "{SHIFT}", "skipped : {SHIFT}\n", ""},
        {"bare Ctrl is not a key", "{ctrl}", "skipped : {CTRL}\n", ""},
        {"a prefix alone does not make a key", "{SHIFTY}", "skipped : {SHIFTY}\n", ""},
        {"an empty name", "{}", "skipped : {}\n", ""},
        {"several unknown names", "{HELP}a{F11}", "skipped : {HELP}\nskipped : {F11}\n", "61 1E"},
    };
    for (const BodyCase& c : cases)
        check_body(c);
}

// A call is 77 77, the number of the function key, the file name if there is one, and a closing
// zero. B.MAC makes 3 + 5 + 1 = 9 bytes, so a body is not simply a row of two-byte pairs. In front
// of a key that is no call, the file name is dropped without a report.
TEST(NamedKeys, ChainCalls)
{
    const BodyCase cases[] = {
        {"Fn+F10 without a name", "{FN+F10}", "", "77 77 0A 00"},
        {"empty angle brackets", "{<>FN+F10}", "", "77 77 0A 00"},
        {"lower case", "{fn+f1}", "", "77 77 01 00"},
        {"with a name of odd length", "{<B.MAC>Fn+F2}", "", "77 77 02 42 2E 4D 41 43 00"},
        {"name in front of the Alt tap is dropped", "{<X.MAC>ALT}", "", "08 7E 08 FE"},
        {"name in front of another key is dropped", "{<X.MAC>ENTER}", "", "0D 1C"},
        {"name in front of a bracketed key is dropped", "{<X.MAC>SHIFT+UP}", "",
         "83 7E 38 48 83 FE"},
        {"name in front of an unknown key goes with it", "{<X.MAC>HELP}", "skipped : {HELP}\n", ""},
        {"two calls in a row", "{Fn+F2}{<A>Fn+F3}", "", "77 77 02 00 77 77 03 41 00"},
    };
    for (const BodyCase& c : cases)
        check_body(c);
}

// Whatever adds bytes needs a macro to hold them, so before the first header it ends the run with
// no macros. An unknown name adds none and is merely reported; if a key follows, that report still
// stands in front of the final message.
TEST(NamedKeys, KeysBeforeTheFirstHeader)
{
    const CompileCase cases[] = {
        {"a key from the table", "{ENTER}{Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"a bracketed key", "{SHIFT+UP}{Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"the Alt tap", "{ALT}{Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"a chain call", "{FN+F2}{Fn+F1}=", TEXT_NOT_ASSIGNED, false, {}},
        {"an unknown name is only reported",
         "{HELP}{Fn+F1}=a",
         "skipped : {HELP}\n",
         true,
         {{1, "", "61 1E"}}},
        {"an unknown name, then a key",
         "{HELP}{ENTER}",
         "skipped : {HELP}\n" + std::string(TEXT_NOT_ASSIGNED),
         false,
         {}},
    };
    for (const CompileCase& c : cases)
        check_compile(c);
}

// Ends in a space so that callers can append the next pair directly. Two pairs of digits with
// their spaces make six characters and the terminating zero a seventh, which fits the buffer of
// eight.
std::string hex_of(unsigned char a, unsigned char b)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X ", a, b);
    return text;
}

TEST(NamedKeys, EveryTableRowCompilesByItsPrefix)
{
    for (std::size_t r = 0; r < 180; ++r) {
        const KeyNameEntry& key = key_name_table[r];
        const std::string name = key.name;
        std::string lower = name;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        std::string expected;
        const std::string prefix = name.substr(0, 4);
        // A scan code of zero marks a chain call, with the function key's number in charCode. This
        // has to be tested before the last branch, which would take the row for a bare pair.
        // substr keeps the first pair and its space, so number 2 gives 77 77 02 00.
        if (key.scanCode == 0)
            expected = "77 77 " + hex_of(key.charCode, 0x00).substr(0, 3) + "00";
        else if (prefix == "{SHI")
            expected = "83 7E " + hex_of(key.charCode, key.scanCode) + "83 FE";
        else if (prefix == "{CTR")
            expected = "04 7E " + hex_of(key.charCode, key.scanCode) + "04 FE";
        else if (prefix == "{ALT")
            expected = "08 7E " + hex_of(key.charCode, key.scanCode) + "08 FE";
        else
            expected = hex_of(key.charCode, key.scanCode);
        // The label points into name, which lives until the end of this pass of the loop. For a
        // bare key, expected ends in a space, which the comparison has to tolerate.
        check_body({name.c_str(), name, "", expected});
        check_body({lower.c_str(), lower, "", expected});
    }
}

}  // namespace
