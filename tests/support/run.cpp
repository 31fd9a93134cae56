// Runs a built program as a child process and collects what it printed, and how it ended.
#include "run.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#if defined(__x86_64__)
#include <sys/user.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// After the kill at the time limit, how long to go on reading what is left in the pipes.
constexpr std::chrono::milliseconds KILL_GRACE{2000};
// How often to look whether the child has ended once nothing is left to read.
constexpr int REAP_POLL_MS = 5;
// How often to look for the stops of a traced child, which wake no poll.
constexpr long TRACE_POLL_NS = 20000;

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

bool traced(const RunOptions& options)
{
    return options.signalOnNewFile || options.measurePeakMemory || !options.failSystemCalls.empty();
}

// In the child: its own process group, so that the time limit can end all it starts; signal
// dispositions and mask as a fresh program expects them (also where whoever started the tests
// ignores an interrupt or a hang-up); the descriptors; the user; then exec, stopped there for
// the parent when it traces the child. Only calls that are safe between fork and exec.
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
        signal(SIGXFSZ, o.fileSizeSignal ? SIG_DFL : SIG_IGN);
        set_limit(RLIMIT_FSIZE, o.fileSizeLimit);
    }
    if (o.addressSpaceLimit >= 0)
        set_limit(RLIMIT_AS, o.addressSpaceLimit);
    if (o.stackLimit >= 0)
        set_limit(RLIMIT_STACK, o.stackLimit);
    if (traced(o))
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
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
    bool ended;      // the child has been waited for
    bool traced;     // its stops are answered as they come
    bool started;    // a traced child has stopped at its exec
    bool signalled;  // signalOnNewFile: the signal has been sent
    bool inCall;     // failSystemCalls: the child is stopped inside a system call
    bool failing;    // and that call is one that fails
    const std::string* folder;
    const std::set<std::string>* former;  // the folder's entries before the run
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

// The names in a folder.
std::set<std::string> entry_names(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = readdir(dir))
        names.insert(entry->d_name);
    closedir(dir);
    return names;
}

// An entry of the folder that is not among the former ones and holds at least bytes bytes,
// noted in the result; false when there is none.
bool find_new_file(const Session& s, long bytes, RunResult& result)
{
    for (const std::string& name : entry_names(*s.folder)) {
        struct stat st;
        if (s.former->count(name) != 0 || lstat((*s.folder + "/" + name).c_str(), &st) != 0 ||
            st.st_size < bytes)
            continue;
        result.newFile = name;
        result.newFileMode = static_cast<unsigned>(st.st_mode & 07777);
        result.newFileSize = static_cast<long>(st.st_size);
        return true;
    }
    return false;
}

// The most memory the process has held since its exec, from its status; -1 when unknown.
long peak_memory_kb(pid_t pid)
{
    std::string status;
    char buffer[4096];
    const int fd = open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY);
    if (fd < 0)
        return -1;
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        status.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const std::size_t at = status.find("\nVmHWM:");
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + 7, nullptr, 10);
}

// A number as the data argument of ptrace.
void* ptrace_data(long value)
{
    return reinterpret_cast<void*>(value);
}

// At a stop at the entry of a system call that must fail, the call is turned into none (-1),
// and at its exit the error is put in its place as the call's result.
void fail_system_call(Session& s, const RunOptions& options)
{
#if defined(__x86_64__)
    struct user_regs_struct regs;
    if (ptrace(PTRACE_GETREGS, s.pid, nullptr, &regs) != 0)
        return;
    if (!s.inCall) {
        const long number = static_cast<long>(regs.orig_rax);
        const std::vector<long>& calls = options.failSystemCalls;
        s.failing = std::find(calls.begin(), calls.end(), number) != calls.end();
        if (s.failing) {
            regs.orig_rax = static_cast<unsigned long long>(-1);
            ptrace(PTRACE_SETREGS, s.pid, nullptr, &regs);
        }
    } else if (s.failing) {
        regs.rax = static_cast<unsigned long long>(-static_cast<long>(options.failErrno));
        ptrace(PTRACE_SETREGS, s.pid, nullptr, &regs);
        s.failing = false;
    }
#else
    (void)options;
#endif
    s.inCall = !s.inCall;
}

// Answers one stop of a traced child: at the exec, the options; at each system call while a
// new file is awaited, a look at the folder, and the signal once the file is there; at the
// exit, the memory the child held. A signal for the child is passed on.
void answer_stop(Session& s, const RunOptions& options, RunResult& result, int status)
{
    const int sig = WSTOPSIG(status);
    long pass = 0;
    if (!s.started) {
        s.started = true;
        ptrace(PTRACE_SETOPTIONS, s.pid, nullptr,
               ptrace_data(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        result.peakMemoryKb = peak_memory_kb(s.pid);
    } else if (sig == (SIGTRAP | 0x80)) {
        if (!options.failSystemCalls.empty())
            fail_system_call(s, options);
        if (options.signalOnNewFile && !s.signalled &&
            find_new_file(s, options.newFileBytes, result)) {
            kill(s.pid, options.signalNumber);
            s.signalled = true;
        }
    } else {
        pass = sig;
    }
    const bool stepping =
        (options.signalOnNewFile && !s.signalled) || !options.failSystemCalls.empty();
    ptrace(stepping ? PTRACE_SYSCALL : PTRACE_CONT, s.pid, nullptr, ptrace_data(pass));
}

// Whether the child has ended, without waiting; the stops of a traced child are answered.
void look_at_child(Session& s, const RunOptions& options, RunResult& result)
{
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(s.pid, &status, WNOHANG);
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (done != s.pid)
            return;
        if (!WIFSTOPPED(status)) {
            s.status = status;
            s.ended = true;
            return;
        }
        answer_stop(s, options, result, status);
    }
}

// Waits for the streams up to timeout milliseconds (-1: no limit). A traced child, or one that
// is only left to be waited for, is looked at again after a moment: its stops and its end wake
// no poll.
int wait_for_streams(const Session& s, pollfd* fds, nfds_t count, int timeout, bool reading)
{
    struct timespec wait = {0, TRACE_POLL_NS};
    if (!s.traced) {
        if (reading && timeout < 0)
            return ppoll(fds, count, nullptr, nullptr);
        const int ms = reading || (timeout >= 0 && timeout < REAP_POLL_MS) ? timeout : REAP_POLL_MS;
        wait = {ms / 1000, (ms % 1000) * 1000000L};
    } else if (timeout == 0) {
        wait.tv_nsec = 0;
    }
    return ppoll(fds, count, &wait, nullptr);
}

// The parent's side of the run: feeds standard input and reads both output streams as they
// go, sends the signal and keeps the time limit, until the streams and the child have ended.
// An untraced child is waited for once both streams have ended.
void collect(Session& s, const RunOptions& options, RunResult& result)
{
    for (;;) {
        const bool reading = s.streams[0].fd >= 0 || s.streams[1].fd >= 0;
        if (!s.ended && (s.traced || !reading))
            look_at_child(s, options, result);
        if (s.ended && !reading)
            break;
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
        if (wait_for_streams(s, fds, count, next_timeout(s, now), readerCount > 0) <= 0)
            continue;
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
    const std::set<std::string> former =
        options.signalOnNewFile ? entry_names(folder) : std::set<std::string>();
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
        false,
        traced(options),
        false,
        false,
        false,
        false,
        &folder,
        &former};
    collect(s, options, result);
    sigaction(SIGPIPE, &previous, nullptr);
    return result;
}

bool system_calls_can_fail()
{
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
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
