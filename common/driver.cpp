// Command line, file steps and the ending shared by both programs.
#include "driver.h"

#include <cstring>
#include <new>

#include "exit_status.h"
#include "file_messages.h"
#include "print.h"
#include "run_messages.h"

namespace {

std::FILE* memoryChannel = stdout;
const char* programName = "run";

// A message with one or two values in place of its %s, of any length.
std::string with_values(const char* format, const std::string& first,
                        const std::string& second = std::string())
{
    std::string text;
    bool firstDone = false;
    for (const char* at = format; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            text += firstDone ? second : first;
            firstDone = true;
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

const OptionRow* find_option(const ProgramText& program, const std::string& name)
{
    for (std::size_t i = 0; i < program.optionCount; ++i) {
        const OptionRow& row = program.options[i];
        if (name == row.name || (row.alias != nullptr && name == row.alias))
            return &row;
    }
    return nullptr;
}

// Takes one option; false with the problem set when it is unknown or its value is wrong.
bool take_option(const std::string& arg, int at, const ProgramText& program, CommandLine& line)
{
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRow* row = find_option(program, name);
    if (row == nullptr || (row->valueName == nullptr && equals != std::string::npos)) {
        line.problem = with_values(MSG_UNKNOWN_OPTION, arg);
        return false;
    }
    if (row->valueName != nullptr) {
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (value.empty()) {
            line.problem = with_values(MSG_OPTION_NEEDS_VALUE, name);
            return false;
        }
        if (row->id == OPTION_CODE_PAGE) {
            line.codePage = find_code_page(value);
            if (line.codePage == nullptr) {
                line.problem = with_values(MSG_UNKNOWN_VALUE, value, name);
                return false;
            }
        }
    }
    line.given[row->id] = true;
    line.givenAt[row->id] = at;
    return true;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv, const ProgramText& program)
{
    CommandLine line;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        const OptionRow* row = find_option(program, arg);
        if (row != nullptr && (row->id == OPTION_HELP || row->id == OPTION_VERSION)) {
            if (line.kind != SHOW_HELP && line.kind != SHOW_VERSION)
                line.kind = row->id == OPTION_HELP ? SHOW_HELP : SHOW_VERSION;
            continue;
        }
        if (line.kind == RUN_FILES && !take_option(arg, i, program, line))
            line.kind = BAD_OPTION;
    }
    return line;
}

int answer_command_line(const CommandLine& line, const ProgramText& program, std::FILE* channel)
{
    Printed printed;
    if (line.kind == SHOW_VERSION) {
        print_message(printed, program.version);
    } else if (line.kind == SHOW_HELP) {
        print_message(printed, program.usage);
        for (std::size_t i = 0; i < program.optionCount; ++i) {
            const OptionRow& row = program.options[i];
            std::string names = row.name;
            if (row.valueName != nullptr)
                names += std::string("=") + row.valueName;
            if (row.alias != nullptr)
                names += std::string(", ") + row.alias;
            std::string text = "  " + names;
            text.append(names.size() < 18 ? 18 - names.size() : 1, ' ');
            text += row.help;
            text += '\n';
            print_bytes(printed, text.data(), text.size());
        }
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
        step = OUTPUT_NOT_CREATED;
    else
        step = check_existing_output(output, rules);
    if (step != FILES_READY)
        close_input(input);
    return step;
}

OutputRules output_rules(const CommandLine& line, bool refuseTerminal, OutputKindCheck kind)
{
    OutputRules rules;
    rules.refuseTerminal = refuseTerminal;
    rules.force = line.givenAt[OPTION_FORCE] > line.givenAt[OPTION_NO_CLOBBER];
    rules.noClobber = line.givenAt[OPTION_NO_CLOBBER] > line.givenAt[OPTION_FORCE];
    rules.kind = kind;
    return rules;
}

int finish_run(std::FILE* channel, const std::string& printed, int status)
{
    std::fwrite(printed.data(), 1, printed.size(), channel);
    std::fflush(channel);
    return status;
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

int fail_run(std::FILE* channel, const char* message)
{
    Printed printed;
    print_message(printed, message);
    return finish_run(channel, printed_text(printed), EXIT_RUN_FAILED);
}

int put_output(std::FILE* channel, OutputFile& output, const unsigned char* data, std::size_t size,
               bool refuseTerminal)
{
    OutputStatus status = begin_output(output);
    if (status == OUTPUT_OK && refuseTerminal && output_is_terminal(output)) {
        discard_output(output);
        status = OUTPUT_CANNOT_CREATE;
    }
    if (status == OUTPUT_OK)
        status = end_output(output, write_output(output, data, size));
    switch (status) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail_run(channel, MSG_WRITE_NOT_CREATED);
    case OUTPUT_CANNOT_WRITE:
        break;
    }
    return fail_run(channel, MSG_WRITE_FAILED);
}

void set_memory_channel(std::FILE* channel)
{
    memoryChannel = channel;
}

int run_out_of_memory()
{
    remove_temporary();
    write_unbuffered(memoryChannel, MSG_NO_MEMORY);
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
