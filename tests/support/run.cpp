// Runs a built program as a child process and collects what it printed, and how it ended.
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// After the kill at the time limit, how long to go on reading what is left in the pipes.
constexpr std::chrono::milliseconds KILL_GRACE{2000};
// How often to look whether the child has ended once nothing is left to read.
constexpr int REAP_POLL_MS = 5;

// fd moved above the standard descriptors, so that setting up the child's 0, 1 and 2 cannot
// overwrite it; close-on-exec stays set.
int high_fd(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    if (moved < 0)
        throw std::runtime_error("fcntl failed");
    return moved;
}

// A pipe whose ends close on exec and are not 0, 1 or 2.
void open_pipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    fds[0] = high_fd(fds[0]);
    fds[1] = high_fd(fds[1]);
}

// What the child sets up between fork and exec; everything is prepared before the fork.
struct ChildPlan {
    const char* program;
    char* const* argv;
    const char* folder;
    int outFd;  // becomes standard output
    int errFd;  // becomes standard error
    const RunOptions* options;
};

void set_limit(int resource, long bytes)
{
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    limit.rlim_max = static_cast<rlim_t>(bytes);
    setrlimit(resource, &limit);
}

// In the child: its own process group, so that the time limit can end all it starts; signal
// dispositions and mask as a fresh program expects them; the descriptors; then exec. Only
// calls that are safe between fork and exec.
[[noreturn]] void start_child(const ChildPlan& plan)
{
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0 && devNull != 0) {
        dup2(devNull, 0);
        close(devNull);
    }
    dup2(plan.outFd, 1);
    dup2(plan.errFd, 2);
    if (chdir(plan.folder) != 0)
        _exit(126);
    if (plan.options->fileSizeLimit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        set_limit(RLIMIT_FSIZE, plan.options->fileSizeLimit);
    }
    execv(plan.program, plan.argv);
    _exit(127);
}

// One of the child's output streams, read until its end.
struct Capture {
    int fd;
    std::string* sink;
};

// Reads what is there; closes the stream at its end or on an error.
void read_some(Capture& c)
{
    char buffer[65536];
    const ssize_t n = read(c.fd, buffer, sizeof buffer);
    if (n > 0) {
        c.sink->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        close(c.fd);
        c.fd = -1;
    }
}

int ms_until(Clock::time_point now, Clock::time_point then)
{
    if (then <= now)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count();
    return static_cast<int>(ms + 1);
}

// The parent's side of the run: reads both streams as they arrive until both have ended and
// the child has ended, and keeps the time limit.
void collect(pid_t pid, Capture (&streams)[2], const RunOptions& options, RunResult& result)
{
    const Clock::time_point start = Clock::now();
    const bool limited = options.timeLimitMs > 0;
    const Clock::time_point deadline = start + std::chrono::milliseconds(options.timeLimitMs);
    Clock::time_point giveUp = Clock::time_point::max();
    int status = 0;
    bool ended = false;
    while (!ended) {
        const Clock::time_point now = Clock::now();
        if (limited && !result.timedOut && now >= deadline) {
            kill(-pid, SIGKILL);
            result.timedOut = true;
            giveUp = now + KILL_GRACE;
        }
        int timeout = limited && !result.timedOut ? ms_until(now, deadline) : -1;
        if (result.timedOut)
            timeout = ms_until(now, giveUp);
        pollfd fds[2];
        Capture* polled[2];
        nfds_t count = 0;
        for (Capture& c : streams) {
            if (c.fd < 0)
                continue;
            if (now >= giveUp) {
                close(c.fd);
                c.fd = -1;
                continue;
            }
            fds[count] = {c.fd, POLLIN, 0};
            polled[count++] = &c;
        }
        if (count == 0) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done < 0 && errno != EINTR)
                throw std::runtime_error("waitpid failed");
            ended = done == pid;
            if (!ended)
                poll(nullptr, 0, timeout < 0 || timeout > REAP_POLL_MS ? REAP_POLL_MS : timeout);
            continue;
        }
        if (poll(fds, count, timeout) <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i)
            if (fds[i].revents != 0)
                read_some(*polled[i]);
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder, const RunOptions& options)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    open_pipe(outPipe);
    open_pipe(errPipe);
    const ChildPlan plan = {program.c_str(), argv.data(), folder.c_str(),
                            outPipe[1],      errPipe[1],  &options};
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        start_child(plan);
    setpgid(pid, pid);  // also here, so that a kill at the time limit cannot come before it
    close(outPipe[1]);
    close(errPipe[1]);

    RunResult result;
    Capture streams[2] = {{outPipe[0], &result.out}, {errPipe[0], &result.err}};
    collect(pid, streams, options, result);
    return result;
}

const std::string& kastrel_path()
{
    static const std::string path = KASTREL_PATH;
    return path;
}

const std::string& mirvane_path()
{
    static const std::string path = MIRVANE_PATH;
    return path;
}
