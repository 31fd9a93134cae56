// Command line, file steps and the ending shared by both programs.
#include "driver.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "file_messages.h"
#include "print.h"

CommandLine read_command_line(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return SHOW_HELP;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return SHOW_VERSION;
    return argc == 2 || argc == 3 ? RUN_FILES : WRONG_COUNT;
}

int answer_command_line(CommandLine line, const char* usage, const char* version)
{
    std::string printed;
    print_message(printed, line == SHOW_VERSION ? version : usage);
    return finish_run(printed, line == WRONG_COUNT ? EXIT_USAGE : EXIT_WROTE_OUTPUT);
}

FileStep open_and_read(const std::string& inputName, const std::string& outputName,
                       OutputFile& output, ByteBuffer& bytes)
{
    std::FILE* input = std::fopen(inputName.c_str(), "rb");
    if (input == nullptr)
        return INPUT_NOT_FOUND;
    FileStep step = FILES_READY;
    if (same_file(inputName, outputName))
        step = SAME_FILE;
    else if (open_output(outputName, output) != OUTPUT_OK)
        step = OUTPUT_NOT_CREATED;
    else if (!read_stream(input, inputName, bytes))
        step = INPUT_NOT_READ;
    std::fclose(input);
    if (step == INPUT_NOT_READ)
        discard_output(output);
    return step;
}

int finish_run(const std::string& printed, int status)
{
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
    return status;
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
    case INPUT_NOT_READ:
        return MSG_READ_FAILED;
    case FILES_READY:
        break;
    }
    return "";
}

int fail_run(const char* message)
{
    std::string printed;
    print_message(printed, message);
    return finish_run(printed, EXIT_RUN_FAILED);
}

int put_output(OutputFile& output, const unsigned char* data, std::size_t size)
{
    switch (commit_output(output, data, size)) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail_run(MSG_WRITE_NOT_CREATED);
    case OUTPUT_CANNOT_WRITE:
        break;
    }
    return fail_run(MSG_WRITE_FAILED);
}
