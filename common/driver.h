// The steps both programs' main routines share: the command line, the files, the ending.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "code_page.h"
#include "file_io.h"

enum OptionId {
    OPTION_HELP,
    OPTION_VERSION,
    OPTION_CODE_PAGE,
    OPTION_CHECK,
    OPTION_LIST_KEYS,
    OPTION_LOCATE,
    OPTION_STRICT,
    OPTION_DUMP,
    OPTION_FORCE,
    OPTION_NO_CLOBBER,
    OPTION_COUNT,
};

// An option a program knows: its name, a second name, whether it takes a value (written
// --name=VALUE), and its line in the help text.
struct OptionRow {
    OptionId id;
    const char* name;
    const char* alias;      // nullptr when there is none
    const char* valueName;  // nullptr for an option without a value
    const char* help;
};

// What a program prints about itself.
struct ProgramText {
    const char* usage;    // the usage banner
    const char* version;  // the version line
    const OptionRow* options;
    std::size_t optionCount;
};

enum CommandKind {
    RUN_FILES,     // run on the file names
    SHOW_HELP,     // "--help" or "-h" anywhere before "--": wins over everything else
    SHOW_VERSION,  // "--version" likewise; the first of the two given wins
    BAD_OPTION,    // an unknown option, or a value missing or unknown
    WRONG_COUNT,   // set by the program when the number of file names does not fit
};

// The arguments: every argument that begins with '-' and is longer than "-" is an option,
// until an argument "--", after which every argument is a file name. "-" is a file name.
struct CommandLine {
    CommandKind kind = RUN_FILES;
    std::vector<std::string> files;
    bool given[OPTION_COUNT] = {};
    int givenAt[OPTION_COUNT] = {};      // where each option was given last: argv's index
    const CodePage* codePage = nullptr;  // from --code-page
    std::string problem;                 // for BAD_OPTION: the line that says what is wrong
};

CommandLine read_command_line(int argc, char** argv, const ProgramText& program);

// For everything but RUN_FILES: the help or version text on standard output (exit status 0),
// or the problem and the usage banner on the channel (exit status 2).
int answer_command_line(const CommandLine& line, const ProgramText& program, std::FILE* channel);

enum FileStep {
    FILES_READY,
    INPUT_NOT_FOUND,        // the input cannot be opened
    SAME_FILE,              // input and output are one file (or one folder)
    OUTPUT_NOT_CREATED,     // the output can be neither replaced nor written
    OUTPUT_EXISTS,          // --no-clobber, and the output is an existing regular file
    OUTPUT_NOT_MACRO_FILE,  // kastrel's output holds something else than a system macro file
    OUTPUT_MACRO_FILE,      // mirvane's output is a system macro file
    INPUT_NOT_READ,         // a read error on the input
};

// The message for a file step that failed.
const char* file_step_message(FileStep step);

// What an existing output must be for the run to replace it.
enum OutputKindCheck {
    CHECK_NO_KIND,         // anything
    CHECK_MACRO_FILE,      // empty, or beginning with the signature "SM" (kastrel)
    CHECK_NOT_MACRO_FILE,  // not beginning with the signature (mirvane)
};

struct OutputRules {
    bool refuseTerminal = false;  // standard output that is a terminal cannot be created
    bool force = false;           // --force: a file the process may not write, and any kind
    bool noClobber = false;       // --no-clobber: no existing regular file is replaced
    OutputKindCheck kind = CHECK_NO_KIND;
};

// Opens the input and decides the output, refusing in this order: an input that cannot be
// opened, an output that is the input itself, an output that cannot be created, an existing
// regular output under --no-clobber, and an existing regular output of the wrong kind (not
// checked under --force, nor when the process cannot read it). Without an output name there
// is no output. Nothing under the output name changes here.
FileStep open_files(const std::string& inputName, const std::string* outputName,
                    const OutputRules& rules, InputFile& input, OutputFile& output);

// The rules for the output from the command line: of --force and --no-clobber, the one given
// last holds.
OutputRules output_rules(const CommandLine& line, bool refuseTerminal, OutputKindCheck kind);

// Prints one run-ending message on the channel and gives back the status of a failed run.
int fail_run(std::FILE* channel, const char* message);

// Writes a text that is the run's whole answer (the help, the version, the key list) to
// standard output. When it cannot be written, or standard output was closed at start, says so
// on standard error and gives back the status of a failed run.
int write_answer(const std::string& text);

// Writes what the run printed to the channel and gives back the status.
int finish_run(std::FILE* channel, const std::string& printed, int status);

// Puts the bytes under the output name and gives back the exit status, after printing
// "write file cannot be created" or "write file cannot be written" when that fails.
int put_output(std::FILE* channel, OutputFile& output, const unsigned char* data, std::size_t size,
               bool refuseTerminal);

// The channel for "not enough memory", should memory run out.
void set_memory_channel(std::FILE* channel);

// After std::bad_alloc: removes the temporary, prints "not enough memory" on the channel
// without taking memory, and gives back the status of a failed run.
int run_out_of_memory();

// What each program's main does: starts the process for the program and makes the run, which
// ends with "not enough memory" should memory run out. Windows hands the arguments over in
// UTF-16; the run takes them in UTF-8, as elsewhere.
using ProgramRun = int (*)(int argc, char** argv);
#ifdef _WIN32
int run_main(const char* program, int argc, wchar_t** argv, ProgramRun run);
#else
int run_main(const char* program, int argc, char** argv, ProgramRun run);
#endif
