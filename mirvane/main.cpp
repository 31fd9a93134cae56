// mirvane: renders a system macro file back into macro source text.
#include <string>
#include <vector>

#include "layout.h"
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
        print_message(printed, MIRVANE_USAGE);
        return finish_run(printed, EXIT_WROTE_OUTPUT);
    case SHOW_VERSION:
        print_message(printed, MIRVANE_VERSION);
        return finish_run(printed, EXIT_WROTE_OUTPUT);
    case WRONG_COUNT:
        print_message(printed, MIRVANE_USAGE);
        return finish_run(printed, EXIT_USAGE);
    case RUN_FILES:
        break;
    }

    const std::string inputName = mac_name_from_input(argv[1]);
    const std::string outputName = argc == 2 ? txt_name_from_input(argv[1]) : argv[2];

    OutputFile output;
    std::vector<unsigned char> file;
    FileStep step = open_and_read(inputName, outputName, output, file);
    if (step != FILES_READY)
        return fail(file_step_message(step));

    RenderResult result = render_file(file.data(), file.size(), inputName);
    if (!result.ok) {
        discard_output(output);
        return finish_run(result.printed, EXIT_RUN_FAILED);
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(result.text.data());
    switch (commit_output(output, text, result.text.size())) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail(MSG_WRITE_NOT_CREATED);
    case OUTPUT_CANNOT_WRITE:
        break;
    }
    return fail(MSG_WRITE_FAILED);
}
