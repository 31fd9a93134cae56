// The steps both programs' main routines share: the command line, the files, the ending.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "code_page.h"
#include "file_io.h"

// What the command line asks for.
enum CommandKind {
    RUN_FILES,     // run on the file names
    SHOW_HELP,     // "--help" anywhere before "--": wins over everything else
    SHOW_VERSION,  // "--version" likewise; the first of the two given wins
    BAD_OPTION,    // an unknown or ambiguous option, or a value missing or unknown
    WRONG_COUNT,   // set by the program when the number of file names does not fit
};

constexpr int OPTION_LIMIT = 16;  // the most options one program has

struct CommandLine;

// Takes the value of an option into the command line; false when the value is not one the
// option knows.
using ValueReader = bool (*)(const std::string& value, CommandLine& line);

// An option a program knows: its number among the program's own options (below
// OPTION_LIMIT), its long name, a short name, whether it takes a value (--name=VALUE or
// --name VALUE) and its line in the help text. An option that answers the command line itself
// (--help, --version) says so in answer.
struct OptionRow {
    int id;
    const char* name;       // "--name"
    const char* shortName;  // "-x", or nullptr
    const char* valueName;  // nullptr for an option without a value
    ValueReader readValue;  // for an option with a value
    CommandKind answer;     // RUN_FILES for every option but --help and --version
    const char* help;
};

// What a program prints about itself.
struct ProgramText {
    const char* usage;      // the usage banner
    const char* helpUsage;  // the usage line of the help text, after the banner
    const char* version;    // the version text
    const OptionRow* options;
    std::size_t optionCount;
};

// The arguments, read as getopt_long reads them: every argument that begins with '-' and is
// longer than "-" is an option, until an argument "--", after which every argument is a file
// name. "-" is a file name. A long option may be shortened to any prefix that no other long
// option shares; an option with a value takes the rest after '=' or else the next argument,
// whatever it is. Short options stand alone: "-qn" is no option.
struct CommandLine {
    CommandKind kind = RUN_FILES;
    std::vector<std::string> files;
    int givenAt[OPTION_LIMIT] = {};      // per option: the argument that gave it last, or 0
    const CodePage* codePage = nullptr;  // from --code-page
    std::string problem;                 // for BAD_OPTION: the line that says what is wrong
};

CommandLine read_command_line(int argc, char** argv, const ProgramText& program);

inline bool option_given(const CommandLine& line, int id)
{
    return line.givenAt[id] != 0;
}

// The value reader of --code-page: 437, 850 or 932.
bool read_code_page(const std::string& value, CommandLine& line);

// True when the number of file names is one to most.
bool file_count_fits(const CommandLine& line, std::size_t most);

// For everything but RUN_FILES: the help or version text on standard output (exit status 0),
// or the problem and the usage banner on the channel (exit status 2).
int answer_command_line(const CommandLine& line, const ProgramText& program, std::FILE* channel);

// Where the messages of a run go and how they look.
struct RunChannel {
    std::FILE* stream = stdout;  // standard error when the output is standard output
    bool locate = false;         // file messages begin with the name of their file
    bool quiet = false;          // no notes
};

enum FileStep {
    FILES_READY,
    INPUT_NOT_FOUND,        // the input cannot be opened
    SAME_FILE,              // input and output are one file (or one folder)
    OUTPUT_NOT_CREATED,     // the output can be neither replaced nor written
    OUTPUT_IS_TERMINAL,     // a binary output refused on a terminal
    OUTPUT_EXISTS,          // --no-clobber, and the output is an existing regular file
    OUTPUT_NOT_MACRO_FILE,  // kastrel's output holds something else than a system macro file
    OUTPUT_MACRO_FILE,      // mirvane's output is a system macro file
    INPUT_NOT_READ,         // a read error on the input
};

// The message for a file step that failed.
const char* file_step_message(FileStep step);

// The file a failed file step is about: the input for the read messages, the output for the
// others.
const std::string& file_step_name(FileStep step, const std::string& inputName,
                                  const std::string& outputName);

// What an existing output must be for the run to replace it.
enum OutputKindCheck {
    CHECK_NO_KIND,         // anything
    CHECK_MACRO_FILE,      // empty, or beginning with the signature "SM" (kastrel)
    CHECK_NOT_MACRO_FILE,  // not beginning with the signature (mirvane)
};

struct OutputRules {
    bool refuseTerminal = false;  // standard output that is a terminal is refused
    bool force = false;           // --force: a file the process may not write, and any kind
    bool noClobber = false;       // --no-clobber: no existing regular file is replaced
    OutputKindCheck kind = CHECK_NO_KIND;
};

// The rules from the command line, given the program's ids of --force and --no-clobber: of
// the two, the one given last holds.
OutputRules output_rules(const CommandLine& line, int forceId, int noClobberId, bool refuseTerminal,
                         OutputKindCheck kind);

// Opens the input and decides the output, refusing in this order: an input that cannot be
// opened, an output that is the input itself, an output that cannot be created (or a
// terminal, with refuseTerminal), an existing regular output under --no-clobber, and an
// existing regular output of the wrong kind (not checked under --force, nor when the process
// cannot read it). Without an output name there is no output. Nothing under the output name
// changes here.
FileStep open_files(const std::string& inputName, const std::string* outputName,
                    const OutputRules& rules, InputFile& input, OutputFile& output);

// Writes a text that is the run's whole answer (the help, the version, the key list) to
// standard output. When it cannot be written, or standard output was closed at start, says
// "PROGRAM: error: standard output cannot be written" on standard error and gives back the
// status of a failed run.
int write_answer(const std::string& text);

// Prints a file message on the channel and gives back the status of a failed run. Located,
// it begins with the name of the file it is about: "NAME: error: ".
int fail_file(const RunChannel& channel, const std::string& name, const char* message);

// fail_file for a file step that failed, with its name; after the terminal refusal, the note
// that says why.
int fail_file_step(const RunChannel& channel, FileStep step, const std::string& inputName,
                   const std::string& outputName);

// "PROGRAM: note: " and the text on standard error, unless the channel is quiet.
void print_note(const RunChannel& channel, const char* text);

// Writes what the run printed to the stream and gives back the status.
int finish_run(std::FILE* stream, const std::string& printed, int status);

// Puts the bytes under the output name and gives back the exit status, after printing
// "write file cannot be created" or "write file cannot be written" (about outputName) when
// that fails.
int put_output(const RunChannel& channel, const std::string& outputName, OutputFile& output,
               const unsigned char* data, std::size_t size, bool refuseTerminal);

// Where "not enough memory" goes, and in which form, should memory run out.
void set_memory_channel(const RunChannel& channel);

// After std::bad_alloc: removes the temporary, prints "not enough memory" on the memory
// channel without taking memory ("PROGRAM: error: not enough memory" when located), and gives
// back the status of a failed run.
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
