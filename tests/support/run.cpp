// Runs a built program as a child process and collects what it printed, and how it ended.
#include "run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

extern char** environ;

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

// A pseudo-terminal for standard output: the terminal side for the child, the other side for
// the parent to read. Output processing is turned off, so that a line feed arrives as one.
void open_terminal(int fds[2])
{
    int reader;
    int terminal;
    if (openpty(&reader, &terminal, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    struct termios mode;
    if (tcgetattr(terminal, &mode) == 0) {
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(terminal, TCSANOW, &mode);
    }
    fds[0] = high_fd(reader);
    fds[1] = high_fd(terminal);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// The test's own environment with the extra "NAME=value" entries; an extra entry replaces one
// of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.push_back(*e);
    for (const std::string& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (std::string& e : env) {
            if (e.compare(0, name.size(), name) == 0) {
                e = entry;
                replaced = true;
            }
        }
        if (!replaced)
            env.push_back(entry);
    }
    return env;
}

// The NUL-terminated array execve takes; the pointers point into texts.
std::vector<char*> c_strings(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(const_cast<char*>(t.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// What the child sets up between fork and exec; everything is prepared before the fork.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* folder;
    int inFd;   // becomes standard input; -1 for /dev/null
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
// dispositions and mask as a fresh program expects them (also where whoever started the tests
// ignores an interrupt or a hang-up); the descriptors; the user; then exec. Only calls that
// are safe between fork and exec.
[[noreturn]] void start_child(const ChildPlan& plan)
{
    setpgid(0, 0);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.inFd >= 0) {
        dup2(plan.inFd, 0);
    } else {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull > 0) {
            dup2(devNull, 0);
            close(devNull);
        }
    }
    dup2(plan.outFd, 1);
    dup2(plan.errFd, 2);
    const RunOptions& o = *plan.options;
    if (o.closeStdin)
        close(0);
    if (o.closeStdout)
        close(1);
    if (o.closeStderr)
        close(2);
    if (o.runAsUser >= 0) {
        const uid_t user = static_cast<uid_t>(o.runAsUser);
        if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
            setuid(user) != 0)
            _exit(126);
    }
    if (chdir(plan.folder) != 0)
        _exit(126);
    if (o.fileSizeLimit >= 0) {
        signal(SIGXFSZ, SIG_IGN);
        set_limit(RLIMIT_FSIZE, o.fileSizeLimit);
    }
    if (o.addressSpaceLimit >= 0)
        set_limit(RLIMIT_AS, o.addressSpaceLimit);
    if (o.stackLimit >= 0)
        set_limit(RLIMIT_STACK, o.stackLimit);
    execve(plan.program, plan.argv, plan.envp);
    _exit(127);
}

// One of the child's output streams, read until its end.
struct Capture {
    int fd;
    std::string* sink;
};

// Standard input's pipe, written by the parent; fd -1 once closed.
struct Feed {
    int fd;
    const std::string* bytes;
    std::size_t done;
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

// Writes what the pipe takes of the rest of the input; closes it when the program has stopped
// reading.
void feed_some(Feed& f)
{
    const std::size_t rest = f.bytes->size() - f.done;
    const ssize_t n = write(f.fd, f.bytes->data() + f.done, rest < 65536 ? rest : 65536);
    if (n > 0) {
        f.done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        close(f.fd);
        f.fd = -1;
    }
}

// The parent's view of a run in progress; a time point of NEVER is an event that is not due.
struct Session {
    pid_t pid;
    Capture streams[2];  // standard output, standard error
    Feed feed;
    Clock::time_point signalAt;
    Clock::time_point deadline;
    Clock::time_point giveUp;
    int status;
    bool ended;
};

const Clock::time_point NEVER = Clock::time_point::max();

// The events whose time has come: the signal, after which standard input may be fed and
// closed; the kill at the time limit; the end of reading a while after it.
void handle_due(Session& s, const RunOptions& options, RunResult& result, Clock::time_point now)
{
    if (now >= s.signalAt) {
        kill(s.pid, options.signalNumber);
        s.signalAt = NEVER;
    }
    if (now >= s.deadline) {
        kill(-s.pid, SIGKILL);
        result.timedOut = true;
        s.deadline = NEVER;
        s.giveUp = now + KILL_GRACE;
    }
    const bool fedAll = s.signalAt == NEVER && s.feed.done == s.feed.bytes->size();
    if (s.feed.fd >= 0 && (fedAll || now >= s.giveUp)) {
        close(s.feed.fd);
        s.feed.fd = -1;
    }
    for (Capture& c : s.streams) {
        if (c.fd >= 0 && now >= s.giveUp) {
            close(c.fd);
            c.fd = -1;
        }
    }
}

// Milliseconds until the next event, or -1 when none is due.
int next_timeout(const Session& s, Clock::time_point now)
{
    Clock::time_point next = NEVER;
    for (Clock::time_point t : {s.signalAt, s.deadline, s.giveUp})
        if (t < next)
            next = t;
    if (next == NEVER)
        return -1;
    if (next <= now)
        return 0;
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1);
}

// Once both streams have ended, whether the child has too; if not, waits a moment.
void reap(Session& s, int timeout, pollfd* fds, nfds_t count)
{
    const pid_t done = waitpid(s.pid, &s.status, WNOHANG);
    if (done < 0 && errno != EINTR)
        throw std::runtime_error("waitpid failed");
    s.ended = done == s.pid;
    if (!s.ended)
        poll(fds, count, timeout < 0 || timeout > REAP_POLL_MS ? REAP_POLL_MS : timeout);
}

// The parent's side of the run: feeds standard input and reads both output streams as they
// go, sends the signal and keeps the time limit, until the streams and the child have ended.
void collect(Session& s, const RunOptions& options, RunResult& result)
{
    while (!s.ended) {
        const Clock::time_point now = Clock::now();
        handle_due(s, options, result, now);
        pollfd fds[3];
        Capture* readers[2];
        nfds_t readerCount = 0;
        for (Capture& c : s.streams) {
            if (c.fd >= 0) {
                fds[readerCount] = {c.fd, POLLIN, 0};
                readers[readerCount++] = &c;
            }
        }
        nfds_t count = readerCount;
        const bool feeding = s.feed.fd >= 0 && s.signalAt == NEVER;
        if (feeding)
            fds[count++] = {s.feed.fd, POLLOUT, 0};
        const int timeout = next_timeout(s, now);
        if (readerCount == 0) {
            reap(s, timeout, fds, count);
        } else if (poll(fds, count, timeout) <= 0) {
            continue;
        }
        for (nfds_t i = 0; i < readerCount; ++i)
            if (fds[i].revents != 0)
                read_some(*readers[i]);
        if (feeding && fds[readerCount].revents != 0)
            feed_some(s.feed);
    }
    if (s.feed.fd >= 0)
        close(s.feed.fd);
    if (WIFEXITED(s.status)) {
        result.status = WEXITSTATUS(s.status);
    } else if (WIFSIGNALED(s.status)) {
        result.signal = WTERMSIG(s.status);
    }
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder, const RunOptions& options)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    const std::vector<char*> argv = c_strings(words);
    const std::vector<std::string> env = child_environment(options.environment);
    const std::vector<char*> envp = c_strings(env);

    // Standard input is a pipe when there are bytes to feed or a signal to send first.
    int inPipe[2] = {-1, -1};
    int outPipe[2];  // a pipe, or the pseudo-terminal
    int errPipe[2];
    if (options.stdinBytes.has_value() || options.signalAfterMs > 0)
        open_pipe(inPipe);
    if (options.stdoutTerminal)
        open_terminal(outPipe);
    else
        open_pipe(outPipe);
    if (options.stdoutReaderGone) {
        close(outPipe[0]);
        outPipe[0] = -1;
    }
    open_pipe(errPipe);
    const ChildPlan plan = {argv[0],   argv.data(), envp.data(), folder.c_str(),
                            inPipe[0], outPipe[1],  errPipe[1],  &options};

    // A program that stops reading its input must not end the test with SIGPIPE.
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const pid_t pid = fork();
    if (pid == 0)
        start_child(plan);
    for (int fd : {inPipe[0], outPipe[1], errPipe[1]})
        if (fd >= 0)
            close(fd);
    if (pid < 0) {
        for (int fd : {inPipe[1], outPipe[0], errPipe[0]})
            if (fd >= 0)
                close(fd);
        sigaction(SIGPIPE, &previous, nullptr);
        throw std::runtime_error("fork failed");
    }
    setpgid(pid, pid);  // also here, so that a kill at the time limit cannot come before it
    if (inPipe[1] >= 0)
        fcntl(inPipe[1], F_SETFL, O_NONBLOCK);

    static const std::string NO_BYTES;
    RunResult result;
    const Clock::time_point start = Clock::now();
    Session s = {
        pid,
        {{outPipe[0], &result.out}, {errPipe[0], &result.err}},
        {inPipe[1], options.stdinBytes ? &*options.stdinBytes : &NO_BYTES, 0},
        options.signalAfterMs > 0 ? start + std::chrono::milliseconds(options.signalAfterMs)
                                  : NEVER,
        options.timeLimitMs > 0 ? start + std::chrono::milliseconds(options.timeLimitMs) : NEVER,
        NEVER,
        0,
        false};
    collect(s, options, result);
    sigaction(SIGPIPE, &previous, nullptr);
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
