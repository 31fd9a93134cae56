// The checks of a finished run: standard output, exit status and the folder it left.
#include "program_test.h"

#include "bytes.h"

// Compares a finished run with its expected output, status and folder contents. expect_case fills
// a fresh folder, runs the program there and passes the result to expect_outcome, which lists the
// folder and leaves the files to expect_files. The checks do not stop at a failure, so one run can
// report several differences.
void expect_files(const Files& after, const Files& got)
{
    for (const auto& [name, bytes] : after) {
        SCOPED_TRACE(name);
        const auto found = got.find(name);
        if (found == got.end())
            ADD_FAILURE() << "missing file";
        else
            EXPECT_EQ(describe_difference(bytes, found->second), "");
    }
    // The loop above cannot notice extra files, so the names are also checked the other way round.
    for (const auto& entry : got)
        EXPECT_EQ(after.count(entry.first), 1u) << "unexpected file " << entry.first;
}

void expect_outcome(const RunResult& run, const std::string& folder, const std::string& out,
                    int status, const Files& after)
{
    EXPECT_EQ(describe_difference(out, run.out), "") << "standard output:\n" << run.out;
    EXPECT_EQ(run.status, status);
    const Files got = folder_files(folder);
    EXPECT_EQ(got.size(), after.size());
    expect_files(after, got);
}

void ProgramTest::expect_case(const FolderCase& row, const RunOptions& options) const
{
    SCOPED_TRACE(row.label);
    // Declared before the run so that the folder still exists while expect_outcome reads it.
    const TempFolder rowFolder;
    for (const auto& [name, bytes] : row.before)
        write_file(rowFolder.file(name), bytes);
    const RunResult result = run_program(program, row.args, rowFolder.path, options);
    expect_outcome(result, rowFolder.path, row.out, row.status, row.after);
}
