// kastrel: compiles macro source text into a system macro file.
#include <string>
#include <vector>

#include "compile.h"
#include "driver.h"
#include "file_io.h"
#include "messages.h"
#include "naming.h"
#include "print.h"

namespace {

int fail(const char* message)
{
    std::string printed;
    print_message(printed, message);
    return finish_run(printed, EXIT_RUN_FAILED);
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

}  // namespace

int main(int argc, char** argv)
{
    std::string printed;
    switch (read_command_line(argc, argv)) {
    case SHOW_HELP:
        print_message(printed, KASTREL_USAGE);
        return finish_run(printed, EXIT_WROTE_OUTPUT);
    case SHOW_VERSION:
        print_message(printed, KASTREL_VERSION);
        return finish_run(printed, EXIT_WROTE_OUTPUT);
    case WRONG_COUNT:
        print_message(printed, KASTREL_USAGE);
        return finish_run(printed, EXIT_USAGE);
    case RUN_FILES:
        break;
    }

    const std::string sourceName = argv[1];
    const std::string outputName =
        argc == 2 ? mac_name_from_source(argv[1]) : mac_name_from_output(argv[2]);

    OutputFile output;
    std::vector<unsigned char> source;
    FileStep step = open_and_read(sourceName, outputName, output, source);
    if (step != FILES_READY)
        return fail(file_step_message(step));

    CompileResult result = compile_source(source.data(), source.size());
    if (!result.ok) {
        discard_output(output);
        return finish_run(result.printed, EXIT_RUN_FAILED);
    }
    // The reports of the run come out before the file is put in place, as they arose.
    finish_run(result.printed, EXIT_WROTE_OUTPUT);
    switch (commit_output(output, result.file.data(), result.file.size())) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail(MSG_WRITE_NOT_CREATED);
    case OUTPUT_CANNOT_WRITE:
        break;
    }
    return fail(MSG_WRITE_FAILED);
}
