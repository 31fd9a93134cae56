// The built kastrel run in a fresh folder: standard output, exit status and every file left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "macro_files.h"
#include "program_test.h"

namespace fs = std::filesystem;

namespace {

// A former system macro file: kastrel replaces it.
const std::string OLD_OUTPUT = "SM former contents of the output";

// Binds the shared program fixture to the kastrel binary. The tests lay out files with put and
// path, start the program with run or expect_run, and compare the whole folder, so a stray file
// fails a test as surely as wrong bytes do.
class KastrelCli : public ProgramTest {
protected:
    KastrelCli() : ProgramTest(kastrel_path()) {}
};

// Usage errors exit with 2 and the requested banners with 0. None of these runs may touch the
// folder, even where an argument is also the name of a good source.
TEST_F(KastrelCli, BannersAndFlags)
{
    put("a", TWO_MACRO_SOURCE);
    put("b", OLD_OUTPUT);
    // Real sources under the flags' own names: a program that took the flag for a file name would
    // compile it and leave a new output, which the folder comparison would show.
    put("--help", TWO_MACRO_SOURCE);
    put("-h", TWO_MACRO_SOURCE);
    const Files before = files();
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // The flag is looked for before the names are counted: "a", "-h", "b" is one word too many for
    // a compile, yet it prints the help and exits with 0.
    const Case cases[] = {
        {"no argument", {}, TEXT_KASTREL_USAGE, 2},
        {"three arguments", {"a", "b", "c"}, TEXT_KASTREL_USAGE, 2},
        {"four arguments", {"a", "b", "c", "d"}, TEXT_KASTREL_USAGE, 2},
        {"--help", {"--help"}, text_kastrel_help(), 0},
        {"-h", {"-h"}, text_kastrel_help(), 0},
        {"--version", {"--version"}, TEXT_KASTREL_VERSION, 0},
        {"--version wins over a file name", {"--version", "x"}, TEXT_KASTREL_VERSION, 0},
        {"-h wins over file names that exist", {"a", "-h", "b"}, text_kastrel_help(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expect_run(c.args, c.out, c.status, before);
    }
}

// The double dash is not counted as a name: of the three words two remain, the source "-h" and the
// output "out", which gains .MAC because it has no dot.
TEST_F(KastrelCli, AfterADoubleDashANameLikeAnOptionIsASourceName)
{
    put("-h", TWO_MACRO_SOURCE);
    expect_run({"--", "-h", "out"}, "", 0, {{"-h", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}});
}

// Each failure has its own message and exit status 1. With both names bad the missing source is
// the one reported, so the source is looked at before the output folder.
TEST_F(KastrelCli, OpenFailures)
{
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string out;
    };
    // One folder stands where an output should go and the other where a source should be. On Linux
    // a folder can be opened for reading and fails when it is read, hence a read error and not
    // "not found".
    fs::create_directory(path("d.MAC"));
    fs::create_directory(path("src.d"));
    put("a.txt", TWO_MACRO_SOURCE);
    put("old.MAC", OLD_OUTPUT);
    // One snapshot serves the whole table because no case may change anything, the old contents of
    // old.MAC included.
    const Files before = files();
    const Case cases[] = {
        {"missing source, one argument", {"missing.txt"}, TEXT_NOT_FOUND},
        {"missing source before a missing folder",
         {"missing.txt", "nodir/out.MAC"},
         TEXT_NOT_FOUND},
        {"missing source, existing output", {"missing.txt", "old.MAC"}, TEXT_NOT_FOUND},
        {"output folder missing", {"a.txt", "nodir/out.MAC"}, TEXT_CANNOT_CREATE},
        {"output is a folder", {"a.txt", "d.MAC"}, TEXT_CANNOT_CREATE},
        {"source is a folder", {"src.d", "out.MAC"}, TEXT_CANNOT_READ},
        {"source is a folder, existing output", {"src.d", "old.MAC"}, TEXT_CANNOT_READ},
        {"source is a folder, one argument", {"src.d"}, TEXT_CANNOT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expect_run(c.args, c.out, 1, before);
        // Looks inside the two folders as well, so that an output or a temporary file dropped into
        // one of them does not go unnoticed.
        EXPECT_TRUE(fs::is_empty(path("d.MAC")));
        EXPECT_TRUE(fs::is_empty(path("src.d")));
    }
}

// Writing over the source would destroy it, so the two names are compared by the file they lead to
// and not by their spelling. With one argument, m.MAC gives the output name m.MAC, which is the
// source itself.
TEST_F(KastrelCli, SameFileIsRefusedByIdentity)
{
    put("a.txt", TWO_MACRO_SOURCE);
    put("m.MAC", TWO_MACRO_SOURCE);
    fs::create_hard_link(path("a.txt"), path("hard.MAC"));
    fs::create_symlink("a.txt", path("soft.MAC"));
    // The folder has to exist for the spelling "sub/../a.txt" to resolve to a.txt.
    fs::create_directory(path("sub"));
    const Files before = files();
    struct Case {
        const char* label;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"one argument with a .MAC source", {"m.MAC"}},
        {"the same name twice", {"a.txt", "a.txt"}},
        {"another spelling", {"a.txt", "./a.txt"}},
        {"a longer spelling", {"a.txt", "sub/../a.txt"}},
        {"a hard link", {"a.txt", "hard.MAC"}},
        {"a hard link the other way", {"hard.MAC", "a.txt"}},
        {"a symbolic link", {"a.txt", "soft.MAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expect_run(c.args, TEXT_SAME_FILE, 1, before);
        // Equal bytes are not enough here: a refused run must not have swapped the link for a
        // plain file. The link count of 2 shows in the same way that a.txt and hard.MAC are still
        // one file.
        EXPECT_TRUE(fs::is_symlink(path("soft.MAC")));
        EXPECT_EQ(fs::hard_link_count(path("a.txt")), 2u);
        EXPECT_TRUE(fs::is_empty(path("sub")));
    }
}

// A source whose compile ends with a diagnostic, and the complete output expected for it,
// including reports printed before the diagnostic.
struct FailingSource {
    const char* label;
    std::string source;
    std::string out;
};

// Two tests walk the same rows, one with outputs already in place and one without. The list is a
// function-local static, built on the first call, so the returned reference stays valid for the
// rest of the run.
const std::vector<FailingSource>& failing_sources()
{
    // An empty source fails just as text without a header does. In the last row {HELP} is skipped
    // and reported first, then 256 letters of two bytes each, 512 bytes, overrun the body, so the
    // report stays in front of the diagnostic.
    static const std::vector<FailingSource> sources = {
        {"comment too long", ";" + std::string(80, 'c') + "\n{Fn+F1}=a", TEXT_COMMENT_TOO_LONG},
        {"title not closed", "{Fn+F1}=\"abc", TEXT_TITLE_NOT_CLOSED},
        {"title too long", "{Fn+F1}=\"" + std::string(56, 't') + "\",a", TEXT_TITLE_TOO_LONG},
        {"no header", "abc", TEXT_NOT_ASSIGNED},
        {"empty source", "", TEXT_NOT_ASSIGNED},
        {"bad header", "{Fn+F0}=a", TEXT_NOT_ASSIGNED},
        {"key name too long", "{Fn+F1}={ABCDEFGHIJKLMNOPQRSTU}", TEXT_KEY_TOO_LONG},
        {"key name not closed", "{Fn+F1}={ENT", TEXT_KEY_NOT_CLOSED},
        {"chain name too long", "{Fn+F1}={<" + std::string(40, 'n') + ">Fn+F2}",
         TEXT_CHAIN_TOO_LONG},
        {"chain name not closed", "{Fn+F1}={<B.MAC", TEXT_CHAIN_NOT_CLOSED},
        {"body too long after a skipped name", "{Fn+F1}={HELP}" + std::string(256, 'a'),
         "skipped : {HELP}\n" + std::string(TEXT_BODY_TOO_LONG)},
    };
    return sources;
}

// Runs each failing source twice, once with the output named and once with it derived from
// src.txt, and expects both old files byte for byte.
TEST_F(KastrelCli, FailedRunLeavesAnExistingOutputAsItWas)
{
    for (const FailingSource& f : failing_sources()) {
        SCOPED_TRACE(f.label);
        put("src.txt", f.source);
        put("out.MAC", OLD_OUTPUT);
        // The added " too" makes the two old outputs differ, so a run that copied one over the
        // other would be caught.
        put("src.MAC", OLD_OUTPUT + " too");
        const Files before = files();
        expect_run({"src.txt", "out.MAC"}, f.out, 1, before);
        expect_run({"src.txt"}, f.out, 1, before);
    }
}

// The expected folder holds the source alone, so an empty output, a partial one or a leftover
// temporary file fails the test. A clean result here also leaves the folder ready for the next
// row.
TEST_F(KastrelCli, FailedRunCreatesNoOutput)
{
    for (const FailingSource& f : failing_sources()) {
        SCOPED_TRACE(f.label);
        put("src.txt", f.source);
        expect_run({"src.txt"}, f.out, 1, {{"src.txt", f.source}});
        expect_run({"src.txt", "other"}, f.out, 1, {{"src.txt", f.source}});
    }
}

// A write that breaks off must leave no trace: a new output does not appear, and an old one keeps
// its contents, although part of the new bytes would have fitted under the limit.
TEST_F(KastrelCli, FailedWriteUnderAFileSizeLimit)
{
    put("a.txt", TWO_MACRO_SOURCE);
    RunOptions limit;
    limit.fileSizeLimit = 40;  // the file is 57 bytes
    expect_run({"a.txt", "new.MAC"}, TEXT_CANNOT_WRITE, 1, {{"a.txt", TWO_MACRO_SOURCE}}, limit);
    put("old.MAC", OLD_OUTPUT);
    expect_run({"a.txt", "old.MAC"}, TEXT_CANNOT_WRITE, 1,
               {{"a.txt", TWO_MACRO_SOURCE}, {"old.MAC", OLD_OUTPUT}}, limit);
    // The boundary from the other side: a limit equal to the file's size lets the same command
    // succeed and replace the old output.
    limit.fileSizeLimit = 57;  // exactly enough
    expect_run({"a.txt", "old.MAC"}, "", 0,
               {{"a.txt", TWO_MACRO_SOURCE}, {"old.MAC", TWO_MACRO_FILE}}, limit);
}

// Covers how the output name is formed. A derived name is cut at the first dot, so A.B.C gives
// A.MAC. A second name gets .MAC if it has no dot or just a final one; with an earlier dot it is
// kept, less a final dot, so X.Y. becomes X.Y.
TEST_F(KastrelCli, OutputNames)
{
    struct Case {
        const char* label;
        std::string source;
        std::vector<std::string> args;
        std::string output;
    };
    const std::string longName(60, 'n');
    // 251 letters and a four-character extension fill a folder entry, so a run that lengthened
    // this name, even for a temporary file, would fail.
    const std::string longestName(251, 'n');  // 255 characters with its extension
    const Case cases[] = {
        {"extension replaced", "MACROS.TXT", {"MACROS.TXT"}, "MACROS.MAC"},
        {"no extension", "MACROS", {"MACROS"}, "MACROS.MAC"},
        {"first dot counts", "A.B.C", {"A.B.C"}, "A.MAC"},
        {"second name without a dot", "M.TXT", {"M.TXT", "OUT"}, "OUT.MAC"},
        {"second name ending in a dot", "M.TXT", {"M.TXT", "OUT."}, "OUT.MAC"},
        {"second name with an extension", "M.TXT", {"M.TXT", "OUT.BIN"}, "OUT.BIN"},
        {"second name with a dot and a final dot", "M.TXT", {"M.TXT", "X.Y."}, "X.Y"},
        {"long names", longName + ".txt", {longName + ".txt"}, longName + ".MAC"},
        {"long second name", "M.TXT", {"M.TXT", longName}, longName + ".MAC"},
        {"as long as a folder entry can be",
         longestName + ".txt",
         {longestName + ".txt"},
         longestName + ".MAC"},
        {"a second name as long as a folder entry can be",
         "M.TXT",
         {"M.TXT", longestName + ".MAC"},
         longestName + ".MAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        put(c.source, TWO_MACRO_SOURCE);
        expect_run(c.args, "", 0, {{c.source, TWO_MACRO_SOURCE}, {c.output, TWO_MACRO_FILE}});
        // Several rows share M.TXT and each expects exactly two files, so both are removed before
        // the next row.
        fs::remove(path(c.source));
        fs::remove(path(c.output));
    }
}

// Pins the file format: four fixed bytes, ten slots of three bytes, then the macros' data. A slot
// holds the title length and the byte count of the keys, low byte first.
TEST_F(KastrelCli, LayoutOfEmittedFiles)
{
    // An empty title with no keys counts as an assignment, so the run succeeds, yet its slot is 00
    // 00 00 like that of a key never assigned. The file is then 4 + 30 = 34 bytes.
    const std::string empty = "{Fn+F1}=\"\"\r\n";
    const std::string emptyFile = hex_bytes("53 4D 0B 0E") + std::string(30, '\0');
    put("empty.txt", empty);
    expect_run({"empty.txt"}, "", 0, {{"empty.txt", empty}, {"empty.MAC", emptyFile}});

    // Still hex text at this point: 150 pairs that hex_bytes turns into 300 bytes, the keys of 150
    // typed letters a.
    const std::string body300 = repeat("61 1E ", 150);
    const std::string three =
        "{Fn+F10}=\"Z\",z\r\n{Fn+F5}=\"Five\",{ENTER}\r\n{Fn+F2}=" + std::string(150, 'a') + "\r\n";
    // The source assigns F10, F5 and F2, but the data follows the slot order: F2, F5, F10. For F2
    // the slot is 00 2C 01, no title and 0x012C = 300 bytes of keys; for F5 it is 04 02 00, the
    // four letters of "Five" and one key.
    const std::string threeFile = hex_bytes("53 4D 0B 0E"
                                            "00 00 00  00 2C 01  00 00 00  00 00 00  04 02 00"
                                            "00 00 00  00 00 00  00 00 00  00 00 00  01 02 00" +
                                            body300 + "46 69 76 65 0D 1C  5A 7A 2C");
    put("three.txt", three);
    expect_run({"three.txt"}, "", 0,
               {{"empty.txt", empty},
                {"empty.MAC", emptyFile},
                {"three.txt", three},
                {"three.MAC", threeFile}});
}

// What cannot be compiled is reported in source order and left out, and the run still exits with
// 0. The brace before the first header is reported too, and {shift} comes out in upper case. What
// remains is the title T and one key, slot 01 02 00.
TEST_F(KastrelCli, SkippedReportsDoNotEndTheRun)
{
    const std::string source = "}{Fn+F1}=\"T\",{HELP}a\x01{shift}\r\n";
    const std::string file =
        hex_bytes("53 4D 0B 0E  01 02 00") + std::string(27, '\0') + hex_bytes("54 61 1E");
    put("s.txt", source);
    expect_run({"s.txt"}, "skipped : }\nskipped : {HELP}\nskipped : \x01\nskipped : {SHIFT}\n", 0,
               {{"s.txt", source}, {"s.MAC", file}});
}

// Puts an assignment at each end of a long source, so that text lost at the start, in the middle
// or at the end changes the file.
TEST_F(KastrelCli, LongSourceIsCompiledCompletely)
{
    std::string source = "{Fn+F1}=\"First\",a\r\n";
    for (int i = 0; i < 300; ++i)
        source += ";" + std::string(70, '-') + "\r\n";
    // Assigning a key again replaces its title and keys: of these 150 assignments just the last
    // leaves bytes in the file.
    for (int i = 0; i < 150; ++i)
        source += "{Fn+F4}=\"" + std::string(40, static_cast<char>('A' + i % 26)) + "\",b\r\n";
    source += "{Fn+F2}=\"Last\",{ENTER}\r\n";
    // Keeps the test honest if the loops are changed. As written, 300 comment lines of 73 bytes
    // and 150 assignments of 54 bytes already make 30000, above the 25600 required.
    ASSERT_GT(source.size(), 5120u * 5);
    // The last redefinition of Fn+F4 is the 150th: its title letter is 'A' + 149 % 26, 'T'.
    const std::string file = hex_bytes("53 4D 0B 0E  05 02 00  04 02 00  00 00 00  28 02 00") +
                             std::string(18, '\0') + "First" + hex_bytes("61 1E") + "Last" +
                             hex_bytes("0D 1C") + std::string(40, 'T') + hex_bytes("62 30");
    put("long.txt", source);
    expect_run({"long.txt"}, "", 0, {{"long.txt", source}, {"long.MAC", file}});
}

TEST_F(KastrelCli, ExistingOutputIsReplacedAndKeepsItsPermissions)
{
    put("a.txt", TWO_MACRO_SOURCE);
    // 0755 has execute bits that a newly created output would not get, so it can only come from
    // the file being replaced.
    for (fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Puts the old contents back for each mode; without this the later rounds would start from
        // an output that is already right.
        put("out.MAC", OLD_OUTPUT);
        fs::permissions(path("out.MAC"), mode);
        expect_run({"a.txt", "out.MAC"}, "", 0,
                   {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}});
        EXPECT_EQ(fs::status(path("out.MAC")).permissions() & fs::perms::all, mode);
    }
}

// A file with other links is replaced like any other: the other names keep the former bytes.
TEST_F(KastrelCli, OutputWithAnotherHardLinkIsReplacedUnderItsOwnNameOnly)
{
    put("a.txt", TWO_MACRO_SOURCE);
    put("out.MAC", OLD_OUTPUT);
    fs::create_hard_link(path("out.MAC"), path("other.MAC"));
    expect_run(
        {"a.txt", "out.MAC"}, "", 0,
        {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}, {"other.MAC", OLD_OUTPUT}});
    // The two names began as one file with a count of 2. A count of 1 for each shows that the new
    // bytes went into a separate file; writing in place would have kept the count and changed
    // other.MAC.
    EXPECT_EQ(fs::hard_link_count(path("out.MAC")), 1u);
    EXPECT_EQ(fs::hard_link_count(path("other.MAC")), 1u);
}

// A new output gets 0666 less the umask: 0644 under 022 and 0600 under 077.
TEST_F(KastrelCli, NewOutputGetsTheUsualPermissions)
{
    put("a.txt", TWO_MACRO_SOURCE);
    for (mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // The program inherits the mask from the test process, so it is set just around the run
        // and put back before anything else creates files.
        mode_t saved = umask(mask);
        RunResult r = run({"a.txt", "new.MAC"});
        umask(saved);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(path("new.MAC")), TWO_MACRO_FILE);
        EXPECT_EQ(fs::status(path("new.MAC")).permissions() & fs::perms::all,
                  fs::perms(0666 & ~mask));
        // An output that exists keeps its permissions, so the second mask would not be tested if
        // this file stayed.
        fs::remove(path("new.MAC"));
    }
}

// The link itself must survive while its target gets the bytes, whether the target exists in
// another folder or has yet to be created. A failed run changes neither link nor target.
TEST_F(KastrelCli, SymbolicLinkOutputIsWrittenThrough)
{
    put("a.txt", TWO_MACRO_SOURCE);
    put("bad.txt", "{Fn+F1}=\"open");
    fs::create_directory(path("sub"));
    put("sub/real.MAC", OLD_OUTPUT);
    fs::create_symlink("sub/real.MAC", path("link.MAC"));
    fs::create_symlink("new.MAC", path("dangling.MAC"));

    RunResult failed = run({"bad.txt", "link.MAC"});
    EXPECT_EQ(failed.out, TEXT_TITLE_NOT_CLOSED);
    EXPECT_EQ(failed.status, 1);
    // Lists the target's folder and not just the file, so a temporary file left beside the target
    // would show.
    EXPECT_EQ(folder_files(path("sub")), (Files{{"real.MAC", OLD_OUTPUT}}));

    RunResult r = run({"a.txt", "link.MAC"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // Stops here if the link was replaced, because read_symlink throws on anything that is not a
    // symbolic link.
    ASSERT_TRUE(fs::is_symlink(path("link.MAC")));
    EXPECT_EQ(fs::read_symlink(path("link.MAC")), fs::path("sub/real.MAC"));
    EXPECT_EQ(folder_files(path("sub")), (Files{{"real.MAC", TWO_MACRO_FILE}}));

    RunResult d = run({"a.txt", "dangling.MAC"});
    EXPECT_EQ(d.out, "");
    EXPECT_EQ(d.status, 0);
    ASSERT_TRUE(fs::is_symlink(path("dangling.MAC")));
    EXPECT_EQ(fs::read_symlink(path("dangling.MAC")), fs::path("new.MAC"));
    EXPECT_EQ(read_file(path("new.MAC")), TWO_MACRO_FILE);
}

// Everything a reader holding the FIFO open without blocking can read now.
std::string drain(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // Zero means that no writer has the FIFO open, and a negative result includes "nothing to
        // read yet"; both end the loop, so a run that wrote nothing gives an empty string.
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// A FIFO cannot be replaced by a finished file without losing its reader, so it is written
// directly, and not before the compile has succeeded.
TEST_F(KastrelCli, FifoOutputIsWrittenInPlaceOnSuccessOnly)
{
    put("a.txt", TWO_MACRO_SOURCE);
    put("bad.txt", "abc");
    ASSERT_EQ(mkfifo(path("pipe.MAC").c_str(), 0644), 0);
    // The reader is opened first because opening a FIFO for writing normally waits for one.
    // Without O_NONBLOCK this open would itself wait for a writer.
    int fd = open(path("pipe.MAC").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);

    RunResult failed = run({"bad.txt", "pipe.MAC"});
    EXPECT_EQ(failed.out, TEXT_NOT_ASSIGNED);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(drain(fd), "");

    RunResult r = run({"a.txt", "pipe.MAC"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(describe_difference(TWO_MACRO_FILE, drain(fd)), "");
    close(fd);
    EXPECT_TRUE(fs::is_fifo(path("pipe.MAC")));
    // The two sources and the FIFO: no temporary file is left behind.
    EXPECT_EQ(files().size(), 3u);
}

// Outputs that fopen could not open for writing are refused before the source is compiled,
// so a failing source gives only the output's message, and nothing changes.
TEST_F(KastrelCli, UnwritableOutputsAreRefusedBeforeTheCompile)
{
    put("bad.txt", "{Fn+F0}=");
    // Two links that point at each other, so following either never reaches a file and the open
    // fails.
    fs::create_symlink("l2.MAC", path("l1.MAC"));
    fs::create_symlink("l1.MAC", path("l2.MAC"));
    RunResult loop = run({"bad.txt", "l1.MAC"});
    EXPECT_EQ(loop.out, TEXT_CANNOT_CREATE);
    EXPECT_EQ(loop.status, 1);
    EXPECT_TRUE(fs::is_symlink(path("l1.MAC")));
    EXPECT_EQ(fs::read_symlink(path("l1.MAC")), fs::path("l2.MAC"));

    // Binding a local socket creates its entry in the folder, and such an entry cannot be opened
    // like a file.
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Starts zeroed, and the length check below is strict, so the copied path still ends in a NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = path("sock.MAC");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    RunResult socketRun = run({"bad.txt", "sock.MAC"});
    EXPECT_EQ(socketRun.out, TEXT_CANNOT_CREATE);
    EXPECT_EQ(socketRun.status, 1);
    EXPECT_TRUE(fs::is_socket(path("sock.MAC")));
    close(sock);
}

TEST_F(KastrelCli, DeviceOutputIsWrittenInPlace)
{
    put("a.txt", TWO_MACRO_SOURCE);
    RunResult out = run({"a.txt", "/dev/./stdout"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(describe_difference(TWO_MACRO_FILE, out.out), "");

    RunResult null = run({"a.txt", "/dev/./null"});
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.out, "");

    // This device accepts the open and fails the write for lack of space, so the run gets past the
    // output check and ends with the write error.
    RunResult full = run({"a.txt", "/dev/./full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, TEXT_CANNOT_WRITE);
    EXPECT_EQ(files(), (Files{{"a.txt", TWO_MACRO_SOURCE}}));
}

}  // namespace

namespace {

// A standard stream that was closed when the program started is not there for "-": the null
// device put in its place is neither read as the source nor written as the output.
TEST_F(KastrelCli, ClosedStandardStreamsAreNotTakenForDash)
{
    put("a.txt", TWO_MACRO_SOURCE);
    RunOptions noOutput;
    noOutput.closeStdout = true;
    // The message is looked for on standard error, since standard output is closed in this run.
    RunResult written = run({"a.txt", "-"}, noOutput);
    EXPECT_EQ(written.err, TEXT_CANNOT_CREATE);
    EXPECT_EQ(written.status, 1);
    RunOptions noInput;
    noInput.closeStdin = true;
    expect_run({"-", "out.MAC"}, TEXT_NOT_FOUND, 1, {{"a.txt", TWO_MACRO_SOURCE}}, noInput);
}

}  // namespace
