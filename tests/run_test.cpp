// The process runner of the tests, on small shell commands: what it captures and how it ends a
// run, where a fault of the runner would hide a fault of the programs or hang the suite.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "bytes.h"
#include "folder.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

RunResult run_shell(const std::string& script, const RunOptions& options = {})
{
    const TempFolder folder;
    return run_program("/bin/sh", {"-c", script}, folder.path, options);
}

// Far more than a pipe holds on each stream, so that a runner reading one stream to its end
// before the other would wait for ever.
TEST(RunProgram, StandardErrorIsCapturedApartAndBothStreamsAreReadAsTheyArrive)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    const RunResult r = run_shell("printf out1; head -c 300000 /dev/zero >&2; printf err1 >&2;"
                                  "head -c 300000 /dev/zero; printf out2; exit 3",
                                  options);
    EXPECT_EQ(describe_difference("out1" + std::string(300000, '\0') + "out2", r.out), "");
    EXPECT_EQ(describe_difference(std::string(300000, '\0') + "err1", r.err), "");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(r.timedOut);
}

TEST(RunProgram, ASignalThatEndsTheProgramIsReportedInPlaceOfAStatus)
{
    const RunResult r = run_shell("printf before; kill -TERM $$; printf after");
    EXPECT_EQ(r.out, "before");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_FALSE(r.timedOut);
}

// All 256 byte values over and over, more than a pipe holds, so that a runner writing all the
// input before reading the output would wait for ever.
TEST(RunProgram, StandardInputBytesArriveWhileTheOutputIsRead)
{
    std::string input;
    for (int i = 0; i < 4096; ++i)
        input.push_back(static_cast<char>(i % 256));
    input = repeat(input, 256);
    RunOptions options;
    options.timeLimitMs = 5000;
    options.stdinBytes = input;
    const RunResult cat = run_program("/bin/cat", {}, TempFolder().path, options);
    EXPECT_EQ(cat.status, 0);
    EXPECT_FALSE(cat.timedOut);
    EXPECT_EQ(describe_difference(input, cat.out), "");

    const RunResult notReading = run_program("/bin/true", {}, TempFolder().path, options);
    EXPECT_EQ(notReading.status, 0) << "a program that reads nothing ends the feeding quietly";
}

TEST(RunProgram, StandardInputIsEmptyByDefault)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    const RunResult r = run_program("/bin/cat", {}, TempFolder().path, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// cat waits on its input, which stays open and silent until the signal; where the signal is
// ignored, the bytes come after it, then the end of input.
TEST(RunProgram, SignalAfterADelayReachesAProgramWaitingOnItsInput)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.signalAfterMs = 100;
    options.signalNumber = SIGTERM;
    options.stdinBytes = "after the signal";
    const auto start = std::chrono::steady_clock::now();
    const RunResult waiting = run_program("/bin/cat", {}, TempFolder().path, options);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(waiting.signal, SIGTERM);
    EXPECT_EQ(waiting.status, -1);
    EXPECT_FALSE(waiting.timedOut);
    EXPECT_EQ(waiting.out, "");

    const RunResult ignoring = run_shell("trap '' TERM; cat", options);
    EXPECT_EQ(ignoring.signal, 0);
    EXPECT_EQ(ignoring.status, 0);
    EXPECT_EQ(ignoring.out, "after the signal");
}

// The shell notes which of its descriptors 0, 1 and 2 are open, on a descriptor of its own.
TEST(RunProgram, ClosedStandardDescriptorsAreAbsentInTheProgram)
{
    struct Case {
        const char* label;
        bool in, out, err;
        std::string open;
    };
    const Case cases[] = {
        {"none closed", false, false, false, "0 1 2 "},
        {"standard input closed", true, false, false, "1 2 "},
        {"standard output closed", false, true, false, "0 2 "},
        {"standard error closed", false, false, true, "0 1 "},
        {"all three closed", true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder folder;
        RunOptions options;
        options.timeLimitMs = 5000;
        options.closeStdin = c.in;
        options.closeStdout = c.out;
        options.closeStderr = c.err;
        const RunResult r = run_program("/bin/sh",
                                        {"-c", "exec 3> open; for fd in 0 1 2; do"
                                               " [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd >&3;"
                                               " done; exit 0"},
                                        folder.path, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(folder.file("open")), c.open);
    }
}

// Far more than the terminal holds at a time, after the line: nothing may be lost at the end,
// and no line feed may turn into CR LF.
TEST(RunProgram, StandardOutputToATerminalArrivesAsWritten)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    const std::string script = "[ -t 1 ] && printf 'terminal\\n' || printf 'pipe\\n';"
                               "head -c 100000 /dev/zero; printf end";
    const std::string rest = std::string(100000, '\0') + "end";
    EXPECT_EQ(describe_difference("pipe\n" + rest, run_shell(script, options).out), "");
    options.stdoutTerminal = true;
    const RunResult r = run_shell(script, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(describe_difference("terminal\n" + rest, r.out), "");
}

// The shell's ulimit shows the file size in blocks of 512 bytes, the others in KiB.
TEST(RunProgram, ResourceLimitsApplyInTheProgram)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.fileSizeLimit = 1L << 20;
    options.addressSpaceLimit = 1L << 30;
    options.stackLimit = 4L << 20;
    const RunResult r = run_shell("ulimit -f; ulimit -v; ulimit -s", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2048\n1048576\n4096\n");
}

// Past the limit a write fails; with the signal at its default, it ends the writer instead.
TEST(RunProgram, FileSizeLimitFailsAWriteOrSendsItsSignal)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.fileSizeLimit = 1000;
    const std::string script = "exec head -c 2000 /dev/zero > big";
    const RunResult failed = run_shell(script, options);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_EQ(failed.status, 1);
    options.fileSizeSignal = true;
    const RunResult ended = run_shell(script, options);
    EXPECT_EQ(ended.signal, SIGXFSZ);
}

TEST(RunProgram, ExtraEnvironmentIsAddedOrReplacesAVariableOnce)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.environment = {"KASTREL_TEST_EXTRA=a b=c", "HOME=/nowhere"};
    const RunResult r = run_shell(
        "printf '%s|' \"$KASTREL_TEST_EXTRA\" \"$HOME\"; env | grep -c '^HOME='", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a b=c|/nowhere|1\n");
}

// Whether the process is still there and not yet ended: absent, or a zombie, counts as ended.
bool still_running(const std::string& pid)
{
    std::string stat;
    try {
        stat = read_file("/proc/" + pid + "/stat");
    } catch (const std::runtime_error&) {
        return false;
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The sleep is a child of the shell and holds standard output open too: the kill at the time
// limit must reach it as well.
TEST(RunProgram, TimeLimitEndsASleepingProgramAndWhatItStarted)
{
    const TempFolder folder;
    RunOptions options;
    options.timeLimitMs = 2000;  // time for the shell to start its sleep, even on a busy machine
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_program(
        "/bin/sh", {"-c", "printf started; sleep 30 & echo $! > sleeper; wait; printf late"},
        folder.path, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.out, "started");
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    std::string sleeper = read_file(folder.file("sleeper"));
    sleeper.erase(sleeper.find_last_not_of('\n') + 1);
    // The sleep closes its streams as it ends, a moment before it is a zombie: the run may
    // return inside that moment, so the sleep has a second to be gone.
    bool left = still_running(sleeper);
    for (int wait = 0; left && wait < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = still_running(sleeper);
    }
    EXPECT_FALSE(left) << "the sleep started by the program outlived the run";
    if (left)
        kill(std::stoi(sleeper), SIGKILL);
}

// A test run with hang-ups ignored (as under nohup) still gives the program its default.
TEST(RunProgram, ASignalIgnoredWhereTheTestsRunIsAtItsDefaultInTheProgram)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.signalAfterMs = 100;
    options.signalNumber = SIGHUP;
    options.stdinBytes = "after the signal";
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &previous);
    const RunResult r = run_program("/bin/cat", {}, TempFolder().path, options);
    sigaction(SIGHUP, &previous, nullptr);
    EXPECT_EQ(r.signal, SIGHUP);
    EXPECT_EQ(r.out, "");
}

TEST(RunProgram, AReaderThatHasGoneEndsAWriterAtTheDefaultOfSigpipe)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.stdoutReaderGone = true;
    const RunResult r = run_shell("echo written; echo never >&2", options);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
}

TEST(RunProgram, ARunAsAnotherUserHasItsIdsAndNoOtherGroups)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run a program as another user";
    const TempFolder folder;
    fs::permissions(folder.path, fs::perms::all);
    RunOptions options;
    options.timeLimitMs = 5000;
    options.runAsUser = 65534;
    const RunResult r =
        run_program("/bin/sh", {"-c", "id -u; id -g; id -G; : > made"}, folder.path, options);
    EXPECT_EQ(r.out, "65534\n65534\n65534\n");
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat(folder.file("made").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// The shell is stopped at the first system call after which the second file holds its three
// bytes: long before the sleep ends.
TEST(RunProgram, ANewFileOfSomeBytesBringsTheSignalAndIsNotedAsItWas)
{
    RunOptions options;
    options.timeLimitMs = 5000;
    options.signalOnNewFile = true;
    options.newFileBytes = 3;
    options.signalNumber = SIGTERM;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r =
        run_shell("printf ab > early; printf xyz > later; sleep 4; printf late", options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.newFile, "later");
    EXPECT_EQ(r.newFileSize, 3);
    EXPECT_FALSE(r.timedOut);
}

// The test itself holds far more than either program, which must not count.
TEST(RunProgram, PeakMemoryIsThatOfTheProgramAlone)
{
    std::string held(64 << 20, 'h');
    RunOptions options;
    options.timeLimitMs = 5000;
    options.measurePeakMemory = true;
    const RunResult small = run_program("/bin/true", {}, TempFolder().path, options);
    EXPECT_EQ(small.status, 0);
    EXPECT_GT(small.peakMemoryKb, 0);
    EXPECT_LT(small.peakMemoryKb, 8192);
    const RunResult large =
        run_shell("x=$(head -c 16777216 /dev/zero | tr '\\0' a); echo ${#x}", options);
    EXPECT_EQ(large.out, "16777216\n");
    EXPECT_GE(large.peakMemoryKb, 16384);
    EXPECT_EQ(held[12345], 'h');
}

}  // namespace
