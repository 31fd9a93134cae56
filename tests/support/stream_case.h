// Rows of runs that check both output streams: a built program in a fresh folder, its standard
// output and standard error byte for byte, its exit status and every file it left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "run.h"

// Standard input of a row that feeds none: /dev/null.
inline const std::optional<std::string> NO_INPUT = std::nullopt;

struct StreamCase {
    const char* label;
    Files before;                   // files written into the folder first
    std::vector<std::string> args;  // after the program name
    std::optional<std::string> in;  // standard input bytes, or NO_INPUT
    std::string out;                // standard output, every byte
    std::string err;                // standard error, every byte
    int status;
    Files after;  // every entry in the folder afterwards
};

// Runs the row in a folder of its own and checks everything it names. options.stdinBytes is
// taken from the row.
void expect_streams(const std::string& program, const StreamCase& row, RunOptions options = {});

// Each row run by the built kastrel, or the built mirvane, as expect_streams runs it.
void expect_kastrel(const std::vector<StreamCase>& rows, const RunOptions& options = {});
void expect_mirvane(const std::vector<StreamCase>& rows, const RunOptions& options = {});

// A row run through the shell, for redirections the runner does not make itself: script is run
// by /bin/sh -c with the program's path as $0, for example `exec "$0" - OUT < OUT.MAC`.
struct ShellCase {
    const char* label;
    Files before;
    std::string script;
    std::string out;
    std::string err;
    int status;
    Files after;
};

void expect_shell(const std::string& program, const ShellCase& row);
