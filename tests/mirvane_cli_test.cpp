// The built mirvane in a fresh folder: stdout bytes, exit status and every file left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "folder.h"
#include "run.h"

namespace {

// Slot 1 titled Home with {Shift+Home}x, slot 3 titled Go with a chain call.
const std::string EXAMPLE_MAC =
    hex_bytes("53 4D 0B 0E 04 08 00 00 00 00 02 09 00"
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
              "48 6F 6D 65 83 7E 37 47 83 FE 78 2D 47 6F 77 77 02 42 2E 4D 41 43 00");
const std::string EXAMPLE_TXT =
    "{Fn+F1}=\"Home\",\n{Shift+Home}x\r\n\r\n{Fn+F3}=\"Go\",\n{<B.MAC>Fn+F2}\r\n\r\n";
const std::string EMPTY_MAC = hex_bytes("53 4D 0B 0E") + std::string(30, '\0');
const std::string OLD = "former output\n";

struct Case {
    const char* label;
    Files before;                   // files written into the folder first
    std::vector<std::string> args;  // after the program name
    std::string out;                // standard output, every byte
    int status;
    Files after;  // every regular file in the folder afterwards
};

void run_case(const Case& row, const RunOptions& options = {})
{
    SCOPED_TRACE(row.label);
    const TempFolder folder;
    for (const auto& [name, bytes] : row.before)
        write_file(folder.file(name), bytes);
    RunResult run = run_program(mirvane_path(), row.args, folder.path, options);
    EXPECT_EQ(describe_difference(row.out, run.out), "");
    EXPECT_EQ(run.status, row.status);
    Files after = folder_files(folder.path);
    EXPECT_EQ(after.size(), row.after.size());
    for (const auto& [name, bytes] : row.after) {
        SCOPED_TRACE(name);
        auto found = after.find(name);
        ASSERT_NE(found, after.end()) << "missing";
        EXPECT_EQ(describe_difference(bytes, found->second), "");
    }
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(row.after.count(name) == 1) << "unexpected file " << name;
}

}  // namespace

TEST(MirvaneCli, FlagsAndArgumentCount)
{
    const std::string usage = TEXT_MIRVANE_USAGE;
    ASSERT_EQ(usage.size(), 88u);
    const std::vector<Case> cases = {
        {"--help", {}, {"--help"}, usage, 0, {}},
        {"-h", {}, {"-h"}, usage, 0, {}},
        {"--version", {}, {"--version"}, TEXT_MIRVANE_VERSION, 0, {}},
        {"no file name", {}, {}, usage, 2, {}},
        {"three file names",
         {{"A.MAC", EXAMPLE_MAC}},
         {"A.MAC", "B", "C"},
         usage,
         2,
         {{"A.MAC", EXAMPLE_MAC}}},
        {"--help with a second name is a file name", {}, {"--help", "x"}, TEXT_NOT_FOUND, 1, {}},
        {"--verbose is a file name", {}, {"--verbose"}, TEXT_NOT_FOUND, 1, {}},
    };
    for (const Case& row : cases)
        run_case(row);
}

TEST(MirvaneCli, NamingAndOutput)
{
    const std::string longName(120, 'L');
    const std::vector<Case> cases = {
        {"WORK reads WORK.MAC, writes WORK.TXT",
         {{"WORK.MAC", EXAMPLE_MAC}},
         {"WORK"},
         "",
         0,
         {{"WORK.MAC", EXAMPLE_MAC}, {"WORK.TXT", EXAMPLE_TXT}}},
        {"WORK.MAC",
         {{"WORK.MAC", EXAMPLE_MAC}},
         {"WORK.MAC"},
         "",
         0,
         {{"WORK.MAC", EXAMPLE_MAC}, {"WORK.TXT", EXAMPLE_TXT}}},
        {"WORK. drops its dot",
         {{"WORK.MAC", EXAMPLE_MAC}},
         {"WORK."},
         "",
         0,
         {{"WORK.MAC", EXAMPLE_MAC}, {"WORK.TXT", EXAMPLE_TXT}}},
        {"A.B. reads A.B, writes A.TXT",
         {{"A.B", EXAMPLE_MAC}},
         {"A.B."},
         "",
         0,
         {{"A.B", EXAMPLE_MAC}, {"A.TXT", EXAMPLE_TXT}}},
        {"two names: the second exactly",
         {{"IN.MAC", EXAMPLE_MAC}},
         {"IN", "out"},
         "",
         0,
         {{"IN.MAC", EXAMPLE_MAC}, {"out", EXAMPLE_TXT}}},
        {"an existing output is replaced",
         {{"IN.MAC", EXAMPLE_MAC}, {"IN.TXT", OLD}},
         {"IN"},
         "",
         0,
         {{"IN.MAC", EXAMPLE_MAC}, {"IN.TXT", EXAMPLE_TXT}}},
        {"all slots empty give an empty output",
         {{"E.MAC", EMPTY_MAC}},
         {"E"},
         "",
         0,
         {{"E.MAC", EMPTY_MAC}, {"E.TXT", ""}}},
        {"names longer than 39 characters",
         {{longName + ".MAC", EXAMPLE_MAC}},
         {longName},
         "",
         0,
         {{longName + ".MAC", EXAMPLE_MAC}, {longName + ".TXT", EXAMPLE_TXT}}},
        {"the input opened is a lower-case .mac as given",
         {{"w.mac", EXAMPLE_MAC}},
         {"w.mac"},
         "",
         0,
         {{"w.mac", EXAMPLE_MAC}, {"w.TXT", EXAMPLE_TXT}}},
    };
    for (const Case& row : cases)
        run_case(row);
}

TEST(MirvaneCli, RunEndingDiagnostics)
{
    const std::string notMacro = "hello, this is text\r\n";
    const std::string truncated = EXAMPLE_MAC.substr(0, EXAMPLE_MAC.size() - 1);
    const std::vector<Case> cases = {
        {"input missing", {}, {"NONE"}, TEXT_NOT_FOUND, 1, {}},
        {"input missing, output kept",
         {{"NONE.TXT", OLD}},
         {"NONE"},
         TEXT_NOT_FOUND,
         1,
         {{"NONE.TXT", OLD}}},
        {"WORK.TXT names the same file",
         {{"WORK.TXT", EXAMPLE_MAC}},
         {"WORK.TXT"},
         TEXT_SAME_FILE,
         1,
         {{"WORK.TXT", EXAMPLE_MAC}}},
        {"two spellings of one file",
         {{"IN.MAC", EXAMPLE_MAC}},
         {"IN.MAC", "./IN.MAC"},
         TEXT_SAME_FILE,
         1,
         {{"IN.MAC", EXAMPLE_MAC}}},
        {"output folder missing",
         {{"IN.MAC", EXAMPLE_MAC}},
         {"IN", "nowhere/out.txt"},
         TEXT_CANNOT_CREATE,
         1,
         {{"IN.MAC", EXAMPLE_MAC}}},
        {"not a system macro file",
         {{"X.MAC", notMacro}},
         {"X"},
         text_not_macro_file("X.MAC"),
         1,
         {{"X.MAC", notMacro}}},
        {"not a system macro file, output kept",
         {{"X.MAC", notMacro}, {"X.TXT", OLD}},
         {"X"},
         text_not_macro_file("X.MAC"),
         1,
         {{"X.MAC", notMacro}, {"X.TXT", OLD}}},
        {"empty input",
         {{"Z.MAC", ""}},
         {"Z.MAC", "out"},
         text_not_macro_file("Z.MAC"),
         1,
         {{"Z.MAC", ""}}},
        {"the name as given when it has an extension",
         {{"x.bin", notMacro}},
         {"x.bin"},
         text_not_macro_file("x.bin"),
         1,
         {{"x.bin", notMacro}}},
        {"truncated file, output kept",
         {{"T.MAC", truncated}, {"T.TXT", OLD}},
         {"T"},
         text_truncated("T.MAC"),
         1,
         {{"T.MAC", truncated}, {"T.TXT", OLD}}},
        {"header cut short",
         {{"T.MAC", "SM\x0B\x0E"}},
         {"T"},
         text_truncated("T.MAC"),
         1,
         {{"T.MAC", "SM\x0B\x0E"}}},
    };
    for (const Case& row : cases)
        run_case(row);
}

TEST(MirvaneCli, HardLinkIsTheSameFile)
{
    const TempFolder folder;
    write_file(folder.file("IN.MAC"), EXAMPLE_MAC);
    ASSERT_EQ(link(folder.file("IN.MAC").c_str(), folder.file("OTHER").c_str()), 0);
    RunResult run = run_program(mirvane_path(), {"IN", "OTHER"}, folder.path);
    EXPECT_EQ(run.out, TEXT_SAME_FILE);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(folder.file("IN.MAC")), EXAMPLE_MAC);
    EXPECT_EQ(folder_files(folder.path).size(), 2u);
}

TEST(MirvaneCli, FolderAsInputOrOutput)
{
    const TempFolder folder;
    std::filesystem::create_directory(folder.file("D.MAC"));
    std::filesystem::create_directory(folder.file("OUT"));
    write_file(folder.file("IN.MAC"), EXAMPLE_MAC);

    RunResult read = run_program(mirvane_path(), {"D"}, folder.path);
    EXPECT_EQ(read.out, TEXT_CANNOT_READ);
    EXPECT_EQ(read.status, 1);
    EXPECT_FALSE(file_exists(folder.file("D.TXT")));

    RunResult write = run_program(mirvane_path(), {"IN", "OUT"}, folder.path);
    EXPECT_EQ(write.out, TEXT_CANNOT_CREATE);
    EXPECT_EQ(write.status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("OUT")));

    Files files = folder_files(folder.path);
    EXPECT_EQ(files.size(), 3u);  // D.MAC, OUT and IN.MAC, no temporary
}

TEST(MirvaneCli, EmptyOutputNameCannotBeCreated)
{
    run_case({"empty second name, before the signature test",
              {{"NOTMAC.MAC", "XY"}},
              {"NOTMAC", ""},
              TEXT_CANNOT_CREATE,
              1,
              {{"NOTMAC.MAC", "XY"}}});
}

TEST(MirvaneCli, FailedWriteKeepsTheFormerOutput)
{
    run_case({"file size limit of 10 bytes",
              {{"IN.MAC", EXAMPLE_MAC}, {"IN.TXT", OLD}},
              {"IN"},
              TEXT_CANNOT_WRITE,
              1,
              {{"IN.MAC", EXAMPLE_MAC}, {"IN.TXT", OLD}}},
             RunOptions{10});
}

TEST(MirvaneCli, DeviceOutputIsWrittenInPlace)
{
    const TempFolder folder;
    write_file(folder.file("IN.MAC"), EXAMPLE_MAC);
    RunResult run = run_program(mirvane_path(), {"IN", "/dev/null"}, folder.path);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(folder_files(folder.path).size(), 1u);
}

TEST(MirvaneCli, SymbolicLinkOutputIsWrittenThrough)
{
    const TempFolder folder;
    write_file(folder.file("IN.MAC"), EXAMPLE_MAC);
    write_file(folder.file("real.txt"), OLD);
    std::filesystem::create_symlink("real.txt", folder.file("link.txt"));
    RunResult run = run_program(mirvane_path(), {"IN", "link.txt"}, folder.path);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.txt")));
    EXPECT_EQ(describe_difference(EXAMPLE_TXT, read_file(folder.file("real.txt"))), "");
}
