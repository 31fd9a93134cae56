// Runs a built program in a folder and captures what it prints.
#pragma once

#include <signal.h>

#include <cerrno>

#include <optional>
#include <string>
#include <vector>

// Whether this build runs under AddressSanitizer: it reserves terabytes of address space and
// holds many times the memory a run holds, so memory bounds are checked only without it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
#else
inline constexpr bool SANITIZED = false;
#endif

struct RunResult {
    std::string out;        // every byte written to standard output
    std::string err;        // every byte written to standard error, kept apart
    int status = -1;        // exit status; -1 when a signal ended the program
    int signal = 0;         // the signal that ended the program, or 0
    bool timedOut = false;  // the time limit ran out and the program was killed
    // With measurePeakMemory: the most memory the program held at once, in KiB (its largest
    // resident size since its exec); -1 otherwise.
    long peakMemoryKb = -1;
    // With signalOnNewFile: the new entry of the folder as it was when the signal was sent;
    // an empty name when none appeared.
    std::string newFile;
    unsigned newFileMode = 0;  // its permission bits
    long newFileSize = -1;
};

struct RunOptions {
    // Standard input: /dev/null when absent, otherwise a pipe fed with these bytes while the
    // output is read, then closed.
    std::optional<std::string> stdinBytes;
    // With signalAfterMs > 0, standard input is a pipe that stays open and silent; after that
    // many milliseconds the program gets signalNumber, then stdinBytes and the end of input.
    int signalAfterMs = 0;
    int signalNumber = SIGTERM;
    // Descriptors closed in the child just before exec, so that the program starts without.
    bool closeStdin = false;
    bool closeStdout = false;
    bool closeStderr = false;
    // Standard output is a pipe whose reader has gone before the program starts: every write
    // to it fails, and SIGPIPE is at its default.
    bool stdoutReaderGone = false;
    // Standard output to a pseudo-terminal in place of a pipe. Output processing is off, so
    // out holds the bytes as the program wrote them.
    bool stdoutTerminal = false;
    // Resource limits in the child, in bytes; -1 leaves a limit as it is.
    long fileSizeLimit = -1;      // RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails
    long addressSpaceLimit = -1;  // RLIMIT_AS; a sanitizer build needs terabytes of it
    long stackLimit = -1;         // RLIMIT_STACK
    // With the file-size limit, SIGXFSZ stays at its default, as a shell's ulimit -f leaves it:
    // a write past the limit then ends the program, unless it handles the signal itself.
    bool fileSizeSignal = false;
    // With a user id of 0 or more, the program runs as that user, with a group of the same
    // number and no other groups (a test that runs as root can drop its privileges this way).
    int runAsUser = -1;
    // With signalOnNewFile, the program is traced system call by system call until an entry
    // that was not in its folder when it started holds at least newFileBytes bytes; it then
    // gets signalNumber at once.
    bool signalOnNewFile = false;
    long newFileBytes = 0;
    // The program is traced to its exit, where the memory it held is read.
    bool measurePeakMemory = false;
    // The program is traced system call by system call, and each call of these numbers (the
    // system's own, SYS_renameat for one) fails with failErrno without being made. Only on
    // x86-64 (systemCallsCanFail).
    std::vector<long> failSystemCalls;
    int failErrno = EIO;
    // Added to the program's environment as "NAME=value"; a name already set takes the value.
    std::vector<std::string> environment;
    // After this many milliseconds the program and anything it started are killed with
    // SIGKILL and timedOut is set, so that no test waits for ever; 0 sets no limit.
    int timeLimitMs = 30000;
};

// Runs program with args (argv[1]...) in folder. By default standard input is /dev/null, and
// standard output and standard error each go through a pipe of their own, read as they come.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder, const RunOptions& options = {});

// Whether failSystemCalls works on this machine.
bool system_calls_can_fail();

// Paths of the built programs.
const std::string& kastrel_path();
const std::string& mirvane_path();
