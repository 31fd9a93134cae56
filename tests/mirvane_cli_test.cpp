// The built mirvane in a fresh folder: stdout bytes, exit status and every file left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "program_test.h"

namespace {

// The four leading bytes alone are reported as truncated in RunEndingDiagnostics; with the 30 zero
// bytes the file is complete and gives an empty output. The zeros come from the count constructor
// because a string made from a plain literal stops at its first zero.
const std::string EMPTY_MAC = hex_bytes("53 4D 0B 0E") + std::string(30, '\0');
const std::string OLD = "former output\n";

class MirvaneCli : public ProgramTest {
protected:
    MirvaneCli() : ProgramTest(mirvane_path()) {}
};

}  // namespace

TEST_F(MirvaneCli, FlagsAndArgumentCount)
{
    const std::string usage = TEXT_MIRVANE_USAGE;
    ASSERT_EQ(usage.size(), 88u);
    // A row gives the label, the files before the run, the arguments, the expected output, the
    // exit status and the files expected afterwards. Inputs appear again in the last list because
    // they must remain unchanged. Wrong usage ends with status 2, and an unknown option prints its
    // own message before the usage text.
    const std::vector<FolderCase> cases = {
        {"--help", {}, {"--help"}, text_mirvane_help(), 0, {}},
        {"-h", {}, {"-h"}, text_mirvane_help(), 0, {}},
        {"--version", {}, {"--version"}, TEXT_MIRVANE_VERSION, 0, {}},
        {"no file name", {}, {}, usage, 2, {}},
        {"three file names",
         {{"A.MAC", TWO_MACRO_FILE}},
         {"A.MAC", "B", "C"},
         usage,
         2,
         {{"A.MAC", TWO_MACRO_FILE}}},
        {"--help wins over a file name", {}, {"--help", "x"}, text_mirvane_help(), 0, {}},
        {"--verbose is an unknown option",
         {},
         {"--verbose"},
         text_unknown_option("--verbose") + usage,
         2,
         {}},
    };
    for (const FolderCase& row : cases)
        expect_case(row);
}

// With one name, a trailing dot is dropped, .MAC is added if no extension is left, and the output
// swaps the last extension for .TXT. So A.B. is read as A.B and writes A.TXT, while w.mac is
// opened as given and writes w.TXT. A second name is taken as it stands, so out gets no extension.
TEST_F(MirvaneCli, NamingAndOutput)
{
    const std::string longName(120, 'L');
    const std::vector<FolderCase> cases = {
        {"WORK reads WORK.MAC, writes WORK.TXT",
         {{"WORK.MAC", TWO_MACRO_FILE}},
         {"WORK"},
         "",
         0,
         {{"WORK.MAC", TWO_MACRO_FILE}, {"WORK.TXT", TWO_MACRO_TEXT}}},
        {"WORK.MAC",
         {{"WORK.MAC", TWO_MACRO_FILE}},
         {"WORK.MAC"},
         "",
         0,
         {{"WORK.MAC", TWO_MACRO_FILE}, {"WORK.TXT", TWO_MACRO_TEXT}}},
        {"WORK. drops its dot",
         {{"WORK.MAC", TWO_MACRO_FILE}},
         {"WORK."},
         "",
         0,
         {{"WORK.MAC", TWO_MACRO_FILE}, {"WORK.TXT", TWO_MACRO_TEXT}}},
        {"A.B. reads A.B, writes A.TXT",
         {{"A.B", TWO_MACRO_FILE}},
         {"A.B."},
         "",
         0,
         {{"A.B", TWO_MACRO_FILE}, {"A.TXT", TWO_MACRO_TEXT}}},
        {"two names: the second exactly",
         {{"IN.MAC", TWO_MACRO_FILE}},
         {"IN", "out"},
         "",
         0,
         {{"IN.MAC", TWO_MACRO_FILE}, {"out", TWO_MACRO_TEXT}}},
        {"an existing output is replaced",
         {{"IN.MAC", TWO_MACRO_FILE}, {"IN.TXT", OLD}},
         {"IN"},
         "",
         0,
         {{"IN.MAC", TWO_MACRO_FILE}, {"IN.TXT", TWO_MACRO_TEXT}}},
        {"all slots empty give an empty output",
         {{"E.MAC", EMPTY_MAC}},
         {"E"},
         "",
         0,
         {{"E.MAC", EMPTY_MAC}, {"E.TXT", ""}}},
        {"names longer than 39 characters",
         {{longName + ".MAC", TWO_MACRO_FILE}},
         {longName},
         "",
         0,
         {{longName + ".MAC", TWO_MACRO_FILE}, {longName + ".TXT", TWO_MACRO_TEXT}}},
        {"the input opened is a lower-case .mac as given",
         {{"w.mac", TWO_MACRO_FILE}},
         {"w.mac"},
         "",
         0,
         {{"w.mac", TWO_MACRO_FILE}, {"w.TXT", TWO_MACRO_TEXT}}},
    };
    for (const FolderCase& row : cases)
        expect_case(row);
}

// These runs end with status 1 and leave the folder as it was, former outputs included. A message
// with a file name gives the one opened, so X is reported as X.MAC. An empty file counts as not a
// macro file, whereas one that starts correctly and breaks off counts as truncated.
TEST_F(MirvaneCli, RunEndingDiagnostics)
{
    const std::string notMacro = "hello, this is text\r\n";
    const std::string truncated = TWO_MACRO_FILE.substr(0, TWO_MACRO_FILE.size() - 1);
    const std::vector<FolderCase> cases = {
        {"input missing", {}, {"NONE"}, TEXT_NOT_FOUND, 1, {}},
        {"input missing, output kept",
         {{"NONE.TXT", OLD}},
         {"NONE"},
         TEXT_NOT_FOUND,
         1,
         {{"NONE.TXT", OLD}}},
        {"WORK.TXT names the same file",
         {{"WORK.TXT", TWO_MACRO_FILE}},
         {"WORK.TXT"},
         TEXT_SAME_FILE,
         1,
         {{"WORK.TXT", TWO_MACRO_FILE}}},
        {"two spellings of one file",
         {{"IN.MAC", TWO_MACRO_FILE}},
         {"IN.MAC", "./IN.MAC"},
         TEXT_SAME_FILE,
         1,
         {{"IN.MAC", TWO_MACRO_FILE}}},
        {"output folder missing",
         {{"IN.MAC", TWO_MACRO_FILE}},
         {"IN", "nowhere/out.txt"},
         TEXT_CANNOT_CREATE,
         1,
         {{"IN.MAC", TWO_MACRO_FILE}}},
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
    for (const FolderCase& row : cases)
        expect_case(row);
}

TEST_F(MirvaneCli, HardLinkIsTheSameFile)
{
    put("IN.MAC", TWO_MACRO_FILE);
    // ASSERT, because without the link OTHER would be absent and the run would simply create it.
    // The two spellings have nothing in common, so the program must compare the files behind them,
    // or it would write over its own input.
    ASSERT_EQ(link(path("IN.MAC").c_str(), path("OTHER").c_str()), 0);
    RunResult result = run({"IN", "OTHER"});
    EXPECT_EQ(result.out, TEXT_SAME_FILE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(path("IN.MAC")), TWO_MACRO_FILE);
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(MirvaneCli, FolderAsInputOrOutput)
{
    std::filesystem::create_directory(path("D.MAC"));
    std::filesystem::create_directory(path("OUT"));
    put("IN.MAC", TWO_MACRO_FILE);

    // D gets .MAC added and so finds the folder, which exists but cannot be read as a file: the
    // message differs from that of a missing input.
    RunResult read = run({"D"});
    EXPECT_EQ(read.out, TEXT_CANNOT_READ);
    EXPECT_EQ(read.status, 1);
    EXPECT_FALSE(file_exists(path("D.TXT")));

    RunResult write = run({"IN", "OUT"});
    EXPECT_EQ(write.out, TEXT_CANNOT_CREATE);
    EXPECT_EQ(write.status, 1);
    EXPECT_TRUE(std::filesystem::is_directory(path("OUT")));

    EXPECT_EQ(files().size(), 3u);  // D.MAC, OUT and IN.MAC, no temporary
}

TEST_F(MirvaneCli, EmptyOutputNameCannotBeCreated)
{
    // The empty second argument still counts as a name, so the output does not fall back to
    // NOTMAC.TXT. XY is no macro file either, and the message about the output shows which of the
    // two tests comes first.
    expect_case({"empty second name, before the signature test",
                 {{"NOTMAC.MAC", "XY"}},
                 {"NOTMAC", ""},
                 TEXT_CANNOT_CREATE,
                 1,
                 {{"NOTMAC.MAC", "XY"}}});
}

TEST_F(MirvaneCli, FailedWriteKeepsTheFormerOutput)
{
    RunOptions limit;
    // Has to be smaller than TWO_MACRO_TEXT, or the write would succeed. The list of files
    // expected afterwards has no third entry, so a half-written file must not stay behind.
    limit.fileSizeLimit = 10;
    expect_case({"file size limit of 10 bytes",
                 {{"IN.MAC", TWO_MACRO_FILE}, {"IN.TXT", OLD}},
                 {"IN"},
                 TEXT_CANNOT_WRITE,
                 1,
                 {{"IN.MAC", TWO_MACRO_FILE}, {"IN.TXT", OLD}}},
                limit);
}

// Renaming a finished temporary over the output would put a plain file in place of a device, so a
// device must be written directly. The count of one file shows that no temporary stays in the
// folder.
TEST_F(MirvaneCli, DeviceOutputIsWrittenInPlace)
{
    put("IN.MAC", TWO_MACRO_FILE);
    RunResult result = run({"IN", "/dev/null"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(files().size(), 1u);
}

// A rename onto the link would replace the link and leave OLD in real.txt, so the test checks both
// that the link survives and that its target has the new text.
TEST_F(MirvaneCli, SymbolicLinkOutputIsWrittenThrough)
{
    put("IN.MAC", TWO_MACRO_FILE);
    put("real.txt", OLD);
    std::filesystem::create_symlink("real.txt", path("link.txt"));
    RunResult result = run({"IN", "link.txt"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.txt")));
    EXPECT_EQ(describe_difference(TWO_MACRO_TEXT, read_file(path("real.txt"))), "");
}

namespace {

// On POSIX systems an open takes the lowest free descriptor, so with standard input or output
// closed the next file opened can land on 0 or 1 and pass for the stream that a dash stands for.
// Both runs must fail instead.
TEST_F(MirvaneCli, ClosedStandardStreamsAreNotTakenForDash)
{
    put("A.MAC", TWO_MACRO_FILE);
    RunOptions noOutput;
    noOutput.closeStdout = true;
    RunResult written = run({"A", "-"}, noOutput);
    // With standard output closed the message cannot arrive there, so it is expected on standard
    // error.
    EXPECT_EQ(written.err, TEXT_CANNOT_CREATE);
    EXPECT_EQ(written.status, 1);
    RunOptions noInput;
    noInput.closeStdin = true;
    expect_run({"-", "out.TXT"}, TEXT_NOT_FOUND, 1, {{"A.MAC", TWO_MACRO_FILE}}, noInput);
}

}  // namespace
