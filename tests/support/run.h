// Runs a built program in a folder and captures what it prints; temp folders and file helpers.
#pragma once

#include <map>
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

// A new empty folder under the system's temporary folder, removed by remove_folder.
std::string make_temp_folder();
void remove_folder(const std::string& folder);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Every regular file directly in folder, by name, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder);

// Paths of the built programs.
const std::string& kastrel_path();
const std::string& mirvane_path();
