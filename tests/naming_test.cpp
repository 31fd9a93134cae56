// The output names kastrel derives from one argument and from two.
#include <gtest/gtest.h>

#include <string>

#include "kastrel_naming.h"

namespace {

// A row of either table below. The label identifies the row in a failure message, where an empty
// or hundred-character argument would say little, and std::string fields let a row be built by
// repeating a character.
struct NameCase {
    const char* label;
    std::string argument;
    std::string expected;
};

TEST(KastrelNaming, OneArgumentCutsAtTheFirstDot)
{
    const NameCase cases[] = {
        {"extension replaced", "MACROS.TXT", "MACROS.MAC"},
        {"no dot", "MACROS", "MACROS.MAC"},
        {"several dots", "A.B.C", "A.MAC"},
#ifdef _WIN32
        {"backslash folders end at the last one", "..\\SRC\\M.TXT", "..\\SRC\\M.MAC"},
        {"dot only in a backslash folder part", "DIR.OLD\\M", "DIR.OLD\\M.MAC"},
        {"drive prefix ends the folder part", "C:.notes.txt", "C:.notes.MAC"},
        {"drive and folder", "C:work.d\\m", "C:work.d\\m.MAC"},
#else
        {"backslash is an ordinary character", "..\\SRC\\M.TXT", "..MAC"},
        {"dot before a backslash", "DIR.OLD\\M", "DIR.MAC"},
        {"drive prefix is an ordinary name", "C:x.txt", "C:x.MAC"},
#endif
        {"dot only in a folder part", "DIR.OLD/M", "DIR.OLD/M.MAC"},
        {"leading dot belongs to the name", ".hidden", ".hidden.MAC"},
        {"hidden source", ".notes.txt", ".notes.MAC"},
        {"current folder", "./sign.txt", "./sign.MAC"},
        {"parent folder", "../sign.txt", "../sign.MAC"},
        {"parent folder, several dots", "../a.b.txt", "../a.MAC"},
        {"folder with a dot, no extension", "work.d/macros", "work.d/macros.MAC"},
        {"absolute path", "/home/jo.w/m.txt", "/home/jo.w/m.MAC"},
        {"folder only", "src/", "src/.MAC"},
        {"dot last", "NAME.", "NAME.MAC"},
        {"already .MAC", "M.MAC", "M.MAC"},
        {"case kept", "macros.txt", "macros.MAC"},
        {"slash folders", "src/m.txt", "src/m.MAC"},
        {"empty argument", "", ".MAC"},
        {"long name", std::string(100, 'n') + ".txt", std::string(100, 'n') + ".MAC"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(mac_name_from_source(c.argument), c.expected);
    }
}

TEST(KastrelNaming, TwoArgumentsKeepAGivenExtension)
{
    // A dot anywhere but at the end stops .MAC from being added. A final dot is removed first if
    // another precedes it, so ".." becomes "." and "X.Y." becomes "X.Y".
    const NameCase cases[] = {
        {"no dot gets .MAC", "OUT", "OUT.MAC"},
        {"only dot last is replaced", "OUT.", "OUT.MAC"},
        {"extension kept", "OUT.BIN", "OUT.BIN"},
        {"earlier dot, final dot dropped", "X.Y.", "X.Y"},
        {"dot in a folder counts", "..\\OUT", "..\\OUT"},
        {"dot in a slash folder counts", "./out", "./out"},
        {"a lone dot", ".", ".MAC"},
        {"two dots", "..", "."},
        {"dot first then name", ".x", ".x"},
        {"case kept", "out.mac", "out.mac"},
        {"empty argument", "", ".MAC"},
        {"long name", std::string(80, 'o'), std::string(80, 'o') + ".MAC"},
        {"long name with extension", std::string(80, 'o') + ".bin", std::string(80, 'o') + ".bin"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(mac_name_from_output(c.argument), c.expected);
    }
}

}  // namespace
