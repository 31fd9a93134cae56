// Every shipped example source compiles with the built kastrel, renders with mirvane, and the
// rendering compiles back to the same file; the examples shown in the README and in kastrel(5)
// compile to the bytes shown there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "folder.h"
#include "macro_files.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

// What kastrel prints for an example; every example not listed here prints nothing.
// twobyte.txt holds one double-byte character (82 F1) whose second byte no key types.
const std::map<std::string, std::string> expected_reports = {
    {"twobyte.txt", "skipped : \x82\xF1\n"},
};

// The library the examples README lists; the test fails when one of them goes missing.
const std::vector<std::string> listed_examples = {
    "macros.txt", "openfile.txt", "sign.txt",    "stamp.txt",
    "chain1.txt", "chain2.txt",   "twobyte.txt",
};

std::vector<std::string> example_sources()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string case_label(const testing::TestParamInfo<std::string>& info)
{
    std::string label;
    for (char c : info.param)
        label +=
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    return label;
}

class ExampleTest : public testing::TestWithParam<std::string> {};

TEST_P(ExampleTest, CompilesRendersAndCompilesBackToTheSameFile)
{
    const std::string name = GetParam();
    const TempFolder folder;
    write_file(folder.file(name), read_file(std::string(EXAMPLES_DIR) + "/" + name));

    auto report = expected_reports.find(name);
    RunResult first = run_program(kastrel_path(), {name, "first.MAC"}, folder.path);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.out, report == expected_reports.end() ? "" : report->second);

    RunResult render = run_program(mirvane_path(), {"first.MAC", "rendered.txt"}, folder.path);
    ASSERT_EQ(render.status, 0) << render.out;
    EXPECT_EQ(render.out, "");
    const std::string rendered = read_file(folder.file("rendered.txt"));
    EXPECT_EQ(rendered.compare(0, 5, "{Fn+F"), 0) << rendered;

    RunResult second = run_program(kastrel_path(), {"rendered.txt", "second.MAC"}, folder.path);
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(describe_difference(read_file(folder.file("first.MAC")),
                                  read_file(folder.file("second.MAC"))),
              "");
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTest, testing::ValuesIn(example_sources()), case_label);

TEST(ExampleLibrary, HoldsEveryListedExampleAndEveryExpectedReportNamesOne)
{
    const std::vector<std::string> found = example_sources();
    for (const std::string& name : listed_examples)
        EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << name;
    for (const auto& entry : expected_reports)
        EXPECT_NE(std::find(found.begin(), found.end(), entry.first), found.end()) << entry.first;
}

// The examples of the README and of kastrel(5): their sources and the bytes the pages show.
TEST(ReadmeAndManualExamples, CompileToTheBytesTheyShow)
{
    struct Example {
        const char* label;
        std::string source;
        std::string file;
    };
    const Example examples[] = {
        {"readme",
         "; Fn+F1 types a greeting on a line of its own.\n"
         "{Fn+F1}=\"Hello\",Hello{ENTER}\n"
         "; Fn+F3 cuts the two lines above the cursor, then runs Fn+F1 of NOTES.MAC.\n"
         "{Fn+F3}=\"Cut two lines\",{Home}{Shift+Up}{Shift+Up}{CUT}{<NOTES.MAC>Fn+F1}\n",
         hex_bytes("53 4D 0B 0E  05 0C 00  00 00 00  0D 19 00"
                   "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                   "  48 65 6C 6C 6F  48 23 65 12 6C 26 6C 26 6F 18  0D 1C"
                   "  43 75 74 20 74 77 6F 20 6C 69 6E 65 73  00 47  83 7E 38 48 38 48 83 FE  00 D4"
                   "  77 77 01 4E 4F 54 45 53 2E 4D 41 43 00")},
        {"manual_page_5", TWO_MACRO_LINE_1 + "\n" + TWO_MACRO_LINE_2 + "\n", TWO_MACRO_FILE},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.label);
        const TempFolder folder;
        write_file(folder.file("demo.txt"), example.source);
        RunResult run = run_program(kastrel_path(), {"demo.txt"}, folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(describe_difference(example.file, read_file(folder.file("demo.MAC"))), "");
    }
}

}  // namespace
