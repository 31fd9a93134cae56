// The steps both programs' main routines share: the command line, the files, the ending.
#pragma once

#include <string>
#include <vector>

#include "file_io.h"

enum CommandLine {
    RUN_FILES,     // one or two file names
    SHOW_HELP,     // exactly "--help" or "-h"
    SHOW_VERSION,  // exactly "--version"
    WRONG_COUNT,   // no file name, or more than two
};

CommandLine read_command_line(int argc, char** argv);

// For everything but RUN_FILES: prints the usage banner or the version line and gives back
// the exit status (0, or 2 for a wrong argument count).
int answer_command_line(CommandLine line, const char* usage, const char* version);

enum FileStep {
    FILES_READY,
    INPUT_NOT_FOUND,     // the input cannot be opened
    SAME_FILE,           // input and output are one file
    OUTPUT_NOT_CREATED,  // the output could not be opened for writing
    INPUT_NOT_READ,      // a read error on the input
};

// Opens the input, refuses an output that is the input itself, checks that the output can be
// written and reads the whole input. Nothing under the output name changes here.
FileStep open_and_read(const std::string& inputName, const std::string& outputName,
                       OutputFile& output, ByteBuffer& bytes);

// Puts the output bytes under the output name and gives back the exit status, after printing
// "write file cannot be created" or "write file cannot be written" when that fails.
int put_output(OutputFile& output, const unsigned char* data, std::size_t size);

// The message for a file step that failed.
const char* file_step_message(FileStep step);

// Prints one run-ending message and gives back the status of a failed run.
int fail_run(const char* message);

// Writes what the run printed to standard output in one go and gives back the exit status.
int finish_run(const std::string& printed, int status);
