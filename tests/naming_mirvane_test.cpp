// mirvane's naming rules: the input name opened and the output name with one file name given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirvane_naming.h"

TEST(MirvaneNaming, InputAndOutputNamesFromOneArgument)
{
    struct Case {
        std::string argument;
        std::string input;
        std::string output;
    };
    const std::string longName(100, 'w');
    const std::vector<Case> cases = {
        {"WORK", "WORK.MAC", "WORK.TXT"},
        {"WORK.MAC", "WORK.MAC", "WORK.TXT"},
        {"WORK.", "WORK.MAC", "WORK.TXT"},
        {"A.B.", "A.B", "A.TXT"},
#ifdef _WIN32
        {"..\\WORK", "..\\WORK", "..\\WORK.TXT"},
        {"C:W.MAC", "C:W.MAC", "C:W.TXT"},
#else
        {"..\\WORK", "..\\WORK", "..TXT"},
#endif
        {"WORK.TXT", "WORK.TXT", "WORK.TXT"},
        {"work.txt", "work.txt", "work.TXT"},
        {"a.b.c", "a.b.c", "a.TXT"},
        {"dir.d/WORK", "dir.d/WORK", "dir.d/WORK.TXT"},
        {"../sign.MAC", "../sign.MAC", "../sign.TXT"},
        {"./w.a.b", "./w.a.b", "./w.TXT"},
        {"W.", "W.MAC", "W.TXT"},
        {".", ".MAC", "..TXT"},
        {"..", ".", "..TXT"},
        {".W", ".W", ".W.TXT"},
        {".w.MAC", ".w.MAC", ".w.TXT"},
        {"", ".MAC", ".TXT"},
        {longName, longName + ".MAC", longName + ".TXT"},
        {longName + ".mac", longName + ".mac", longName + ".TXT"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(mac_name_from_input(row.argument), row.input);
        EXPECT_EQ(txt_name_from_input(row.argument), row.output);
    }
}
