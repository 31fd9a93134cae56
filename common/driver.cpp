// Command line, file steps and the ending shared by both programs.
#include "driver.h"

#include <cstring>
#include <new>

#include "exit_status.h"
#include "file_messages.h"
#include "print.h"
#include "run_messages.h"

namespace {

RunChannel memoryChannel;
const char* programName = "";

// A message with one or two values in place of its %s, of any length.
std::string with_values(const char* format, const std::string& first,
                        const std::string& second = std::string())
{
    std::string text;
    bool firstDone = false;
    for (const char* at = format; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            // The inserted value is not scanned again, so a "%s" inside an argument stays as it
            // is.
            text += firstDone ? second : first;
            firstDone = true;
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

// The row of a long option by its name as typed (before any '='): the row of exactly that
// name, or else the one row whose name begins with it. ambiguous: more rows than one do.
const OptionRow* find_long_option(const ProgramText& program, const std::string& name,
                                  bool& ambiguous)
{
    const OptionRow* found = nullptr;
    std::size_t matches = 0;
    for (std::size_t i = 0; i < program.optionCount; ++i) {
        const OptionRow& row = program.options[i];
        if (name == row.name) {
            ambiguous = false;
            return &row;
        }
        if (std::strncmp(row.name, name.c_str(), name.size()) == 0) {
            found = &row;
            ++matches;
        }
    }
    ambiguous = matches > 1;
    return matches == 1 ? found : nullptr;
}

const OptionRow* find_short_option(const ProgramText& program, const std::string& name)
{
    for (std::size_t i = 0; i < program.optionCount; ++i) {
        const OptionRow& row = program.options[i];
        if (row.shortName != nullptr && name == row.shortName)
            return &row;
    }
    return nullptr;
}

// Only the first problem of a command line is told, and none once help or version is asked.
void refuse(CommandLine& line, const std::string& problem)
{
    if (line.kind != RUN_FILES)
        return;
    line.kind = BAD_OPTION;
    line.problem = problem;
}

// Takes the option at argv[i], with its value, which may be the next argument; gives back the
// index of the last argument taken.
int take_option(int argc, char** argv, int i, const ProgramText& program, CommandLine& line)
{
    const std::string arg = argv[i];
    const bool isLong = arg[1] == '-';
    const std::size_t equals = isLong ? arg.find('=') : std::string::npos;
    bool ambiguous = false;
    const OptionRow* row = isLong ? find_long_option(program, arg.substr(0, equals), ambiguous)
                                  : find_short_option(program, arg);
    if (row == nullptr || (row->valueName == nullptr && equals != std::string::npos)) {
        refuse(line, with_values(ambiguous ? MSG_AMBIGUOUS_OPTION : MSG_UNKNOWN_OPTION, arg));
        return i;
    }
    if (row->answer != RUN_FILES) {
        if (line.kind != SHOW_HELP && line.kind != SHOW_VERSION)
            line.kind = row->answer;
        return i;
    }
    if (row->valueName != nullptr) {
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        if (value.empty()) {
            refuse(line, with_values(MSG_OPTION_NEEDS_VALUE, row->name));
            return i;
        }
        if (!row->readValue(value, line)) {
            refuse(line, with_values(MSG_UNKNOWN_VALUE, value, row->name));
            return i;
        }
    }
    line.givenAt[row->id] = i;
    return i;
}

// "  --name=VALUE, -x" padded to 18 columns, then the help.
void print_option_line(Printed& printed, const OptionRow& row)
{
    std::string names = row.name;
    if (row.valueName != nullptr)
        names += std::string("=") + row.valueName;
    if (row.shortName != nullptr)
        names += std::string(", ") + row.shortName;
    std::string text = "  " + names;
    text.append(names.size() < 18 ? 18 - names.size() : 1, ' ');
    text += row.help;
    text += '\n';
    print_bytes(printed, text.data(), text.size());
}

void print_text(Printed& printed, const char* text)
{
    print_bytes(printed, text, std::strlen(text));
}

}  // namespace

CommandLine read_command_line(int argc, char** argv, const ProgramText& program)
{
    CommandLine line;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0')
            line.files.push_back(arg);
        else if (std::strcmp(arg, "--") == 0)
            optionsEnd = true;
        else
            i = take_option(argc, argv, i, program, line);
    }
    return line;
}

bool read_code_page(const std::string& value, CommandLine& line)
{
    line.codePage = find_code_page(value);
    return line.codePage != nullptr;
}

bool file_count_fits(const CommandLine& line, std::size_t most)
{
    return !line.files.empty() && line.files.size() <= most;
}

int answer_command_line(const CommandLine& line, const ProgramText& program, std::FILE* channel)
{
    Printed printed;
    if (line.kind == SHOW_VERSION) {
        print_text(printed, program.version);
    } else if (line.kind == SHOW_HELP) {
        print_text(printed, program.usage);
        print_text(printed, program.helpUsage);
        for (std::size_t i = 0; i < program.optionCount; ++i)
            print_option_line(printed, program.options[i]);
    } else {
        print_bytes(printed, line.problem.data(), line.problem.size());
        print_message(printed, program.usage);
        return finish_run(channel, printed_text(printed), EXIT_USAGE);
    }
    return write_answer(printed_text(printed));
}

const char* file_step_message(FileStep step)
{
    switch (step) {
    case INPUT_NOT_FOUND:
        return MSG_READ_NOT_FOUND;
    case SAME_FILE:
        return MSG_SAME_FILE;
    case OUTPUT_NOT_CREATED:
    case OUTPUT_IS_TERMINAL:
        return MSG_WRITE_NOT_CREATED;
    case OUTPUT_EXISTS:
        return MSG_WRITE_EXISTS;
    case OUTPUT_NOT_MACRO_FILE:
        return MSG_WRITE_NOT_MACRO_FILE;
    case OUTPUT_MACRO_FILE:
        return MSG_WRITE_IS_MACRO_FILE;
    case INPUT_NOT_READ:
        return MSG_READ_FAILED;
    case FILES_READY:
        break;
    }
    return "";
}

const std::string& file_step_name(FileStep step, const std::string& inputName,
                                  const std::string& outputName)
{
    return step == INPUT_NOT_FOUND || step == INPUT_NOT_READ ? inputName : outputName;
}

namespace {

bool begins_with_signature(const std::string& start)
{
    return start.size() == 2 && start[0] == 'S' && start[1] == 'M';
}

// The refusals of an output that can be created: --no-clobber, then the kind check.
FileStep check_existing_output(const OutputFile& output, const OutputRules& rules)
{
    if (!output.regular)
        return FILES_READY;
    if (rules.noClobber)
        return OUTPUT_EXISTS;
    if (rules.force || !output.startRead)
        return FILES_READY;
    const bool macroFile = begins_with_signature(output.start);
    if (rules.kind == CHECK_MACRO_FILE && !output.start.empty() && !macroFile)
        return OUTPUT_NOT_MACRO_FILE;
    if (rules.kind == CHECK_NOT_MACRO_FILE && macroFile)
        return OUTPUT_MACRO_FILE;
    return FILES_READY;
}

}  // namespace

OutputRules output_rules(const CommandLine& line, int forceId, int noClobberId, bool refuseTerminal,
                         OutputKindCheck kind)
{
    OutputRules rules;
    rules.refuseTerminal = refuseTerminal;
    rules.force = line.givenAt[forceId] > line.givenAt[noClobberId];
    rules.noClobber = line.givenAt[noClobberId] > line.givenAt[forceId];
    rules.kind = kind;
    return rules;
}

FileStep open_files(const std::string& inputName, const std::string* outputName,
                    const OutputRules& rules, InputFile& input, OutputFile& output)
{
    if (!open_input(inputName, input))
        return INPUT_NOT_FOUND;
    if (outputName == nullptr)
        return FILES_READY;
    FileStep step = FILES_READY;
    if (same_file(input, *outputName))
        step = SAME_FILE;
    else if (prepare_output(*outputName, rules.force, output) != OUTPUT_OK)
        step = OUTPUT_NOT_CREATED;
    else if (rules.refuseTerminal && output_is_terminal(output))
        step = OUTPUT_IS_TERMINAL;
    else
        step = check_existing_output(output, rules);
    if (step != FILES_READY)
        close_input(input);
    return step;
}

int write_answer(const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (written && std::fflush(stdout) == 0 && !standard_output_closed_at_start())
        return EXIT_WROTE_OUTPUT;
    const std::string message = with_values(MSG_STDOUT_NOT_WRITTEN, programName);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    return EXIT_RUN_FAILED;
}

int finish_run(std::FILE* stream, const std::string& printed, int status)
{
    std::fwrite(printed.data(), 1, printed.size(), stream);
    std::fflush(stream);
    return status;
}

int fail_file(const RunChannel& channel, const std::string& name, const char* message)
{
    Printed printed;
    if (channel.locate) {
        print_bytes(printed, name.data(), name.size());
        print_message(printed, ": ");
        print_message(printed, MSG_ERROR_MARK);
    }
    print_message(printed, message);
    return finish_run(channel.stream, printed_text(printed), EXIT_RUN_FAILED);
}

int fail_file_step(const RunChannel& channel, FileStep step, const std::string& inputName,
                   const std::string& outputName)
{
    const int status =
        fail_file(channel, file_step_name(step, inputName, outputName), file_step_message(step));
    if (step == OUTPUT_IS_TERMINAL)
        print_note(channel, MSG_TERMINAL_NOTE);
    return status;
}

void print_note(const RunChannel& channel, const char* text)
{
    if (channel.quiet)
        return;
    Printed printed;
    print_text(printed, programName);
    print_message(printed, ": ");
    print_message(printed, MSG_NOTE_MARK);
    print_message(printed, text);
    finish_run(stderr, printed_text(printed), EXIT_WROTE_OUTPUT);
}

int put_output(const RunChannel& channel, const std::string& outputName, OutputFile& output,
               const unsigned char* data, std::size_t size, bool refuseTerminal)
{
    OutputStatus status = begin_output(output);
    if (status == OUTPUT_OK && refuseTerminal && output_is_terminal(output)) {
        discard_output(output);
        return fail_file_step(channel, OUTPUT_IS_TERMINAL, outputName, outputName);
    }
    if (status == OUTPUT_OK)
        status = end_output(output, write_output(output, data, size));
    switch (status) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail_file(channel, outputName, MSG_WRITE_NOT_CREATED);
    case OUTPUT_CANNOT_WRITE:
        break;
    }
    return fail_file(channel, outputName, MSG_WRITE_FAILED);
}

void set_memory_channel(const RunChannel& channel)
{
    memoryChannel = channel;
}

int run_out_of_memory()
{
    remove_temporary();
    if (memoryChannel.locate) {
        write_unbuffered(memoryChannel.stream, programName);
        write_unbuffered(memoryChannel.stream, ": ");
        write_unbuffered(memoryChannel.stream, MSG_ERROR_MARK);
    }
    write_unbuffered(memoryChannel.stream, MSG_NO_MEMORY);
    return EXIT_RUN_FAILED;
}

#ifdef _WIN32
int run_main(const char* program, int argc, wchar_t** argv, ProgramRun run)
#else
int run_main(const char* program, int argc, char** argv, ProgramRun run)
#endif
{
    programName = program;
    start_process(program);
    try {
#ifdef _WIN32
        return run(argc, utf8_arguments(argc, argv));
#else
        return run(argc, argv);
#endif
    } catch (const std::bad_alloc&) {
        return run_out_of_memory();
    }
}
