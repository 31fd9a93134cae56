// Runs a built program in a folder and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    std::string out;  // every byte written to standard output
    int status = -1;  // exit status, or -1 when the program did not exit normally
};

struct RunOptions {
    long fileSizeLimit = -1;  // bytes; >= 0 sets RLIMIT_FSIZE and ignores SIGXFSZ
};

// Runs program with args (argv[1]...) in folder, with standard input from /dev/null.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder, const RunOptions& options = {});

// Paths of the built programs.
const std::string& kastrel_path();
const std::string& mirvane_path();
