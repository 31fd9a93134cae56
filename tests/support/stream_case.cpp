// Runs of a built program checked on both output streams, its status and its folder.
#include "stream_case.h"

#include <gtest/gtest.h>

#include "bytes.h"
#include "program_test.h"

namespace {

// The checks are non-fatal, so a failed row still reports the differences in both streams, the
// status and the folder together. A program ended by a signal has status -1 and so never matches a
// row that expects a normal exit.
void expect_result(const RunResult& run, const std::string& folder, const std::string& out,
                   const std::string& err, int status, const Files& after)
{
    EXPECT_EQ(describe_difference(out, run.out), "") << "standard output:\n" << run.out;
    EXPECT_EQ(describe_difference(err, run.err), "") << "standard error:\n" << run.err;
    EXPECT_EQ(run.status, status);
    expect_files(after, folder_files(folder));
}

void put_files(const TempFolder& folder, const Files& files)
{
    for (const auto& [name, bytes] : files)
        write_file(folder.file(name), bytes);
}

}  // namespace

void expect_streams(const std::string& program, const StreamCase& row, RunOptions options)
{
    SCOPED_TRACE(row.label);
    const TempFolder folder;
    put_files(folder, row.before);
    // options is this function's own copy, so setting its input leaves the caller's options as
    // they were.
    options.stdinBytes = row.in;
    const RunResult run = run_program(program, row.args, folder.path, options);
    expect_result(run, folder.path, row.out, row.err, row.status, row.after);
}

void expect_shell(const std::string& program, const ShellCase& row)
{
    SCOPED_TRACE(row.label);
    const TempFolder folder;
    put_files(folder, row.before);
    // With default options the shell itself reads /dev/null, so a script that needs input has to
    // redirect it.
    const RunResult run = run_program("/bin/sh", {"-c", row.script, program}, folder.path);
    expect_result(run, folder.path, row.out, row.err, row.status, row.after);
}

void expect_kastrel(const std::vector<StreamCase>& rows, const RunOptions& options)
{
    for (const StreamCase& row : rows)
        expect_streams(kastrel_path(), row, options);
}

void expect_mirvane(const std::vector<StreamCase>& rows, const RunOptions& options)
{
    for (const StreamCase& row : rows)
        expect_streams(mirvane_path(), row, options);
}
