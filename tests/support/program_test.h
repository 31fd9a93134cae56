// The fixture of the tests that run a built program in a temporary folder and check what it
// printed, its exit status and every file it left there, byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "folder.h"
#include "run.h"

// Every file of after is in got with its bytes, and got holds no other file.
void expect_files(const Files& after, const Files& got);

// Checks a finished run in folder: its standard output byte for byte, its exit status, and
// that the folder holds exactly the entries of after, each with its bytes.
void expect_outcome(const RunResult& run, const std::string& folder, const std::string& out,
                    int status, const Files& after);

// A row of a table of runs, each made in a fresh folder.
struct FolderCase {
    const char* label;
    Files before;                   // files written into the folder first
    std::vector<std::string> args;  // after the program name
    std::string out;                // standard output, every byte
    int status;
    Files after;  // every entry in the folder afterwards
};

// A fresh folder for each test, removed when the test ends however its checks went.
class ProgramTest : public ::testing::Test {
protected:
    explicit ProgramTest(std::string programPath) : program(std::move(programPath)) {}

    std::string path(const std::string& name) const { return folder.file(name); }
    void put(const std::string& name, const std::string& bytes) const
    {
        write_file(path(name), bytes);
    }
    Files files() const { return folder_files(folder.path); }
    RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) const
    {
        return run_program(program, args, folder.path, options);
    }

    // Runs in the test's folder and checks stdout, status and the whole folder afterwards.
    void expect_run(const std::vector<std::string>& args, const std::string& out, int status,
                    const Files& after, const RunOptions& options = {}) const
    {
        expect_outcome(run(args, options), folder.path, out, status, after);
    }

    // Runs the row in a folder of its own, made for it and removed after it.
    void expect_case(const FolderCase& row, const RunOptions& options = {}) const;

    const std::string program;  // the built program under test
    const TempFolder folder;
};
