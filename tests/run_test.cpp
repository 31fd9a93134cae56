// The process runner of the tests, on small shell commands: what it captures and how it ends a
// run, where a fault of the runner would hide a fault of the programs or hang the suite.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bytes.h"
#include "folder.h"
#include "run.h"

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
    options.timeLimitMs = 200;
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
    const bool left = still_running(sleeper);
    EXPECT_FALSE(left) << "the sleep started by the program outlived the run";
    if (left)
        kill(std::stoi(sleeper), SIGKILL);
}

}  // namespace
