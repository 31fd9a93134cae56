// mirvane: renders a system macro file back into macro source text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_io.h"
#include "layout.h"
#include "messages.h"
#include "naming.h"
#include "print.h"

namespace {

int finish(const std::string& printed, int status)
{
    std::fwrite(printed.data(), 1, printed.size(), stdout);
    std::fflush(stdout);
    return status;
}

int fail(std::string& printed, const char* message)
{
    print_message(printed, message);
    return finish(printed, EXIT_RUN_FAILED);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string printed;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_message(printed, MIRVANE_USAGE);
        return finish(printed, EXIT_WROTE_OUTPUT);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_message(printed, MIRVANE_VERSION);
        return finish(printed, EXIT_WROTE_OUTPUT);
    }
    if (argc != 2 && argc != 3) {
        print_message(printed, MIRVANE_USAGE);
        return finish(printed, EXIT_USAGE);
    }

    const std::string inputName = mac_name_from_input(argv[1]);
    const std::string outputName = argc == 2 ? txt_name_from_input(argv[1]) : argv[2];

    std::FILE* input = std::fopen(inputName.c_str(), "rb");
    if (input == nullptr)
        return fail(printed, MSG_READ_NOT_FOUND);
    if (same_file(inputName, outputName)) {
        std::fclose(input);
        return fail(printed, MSG_SAME_FILE);
    }
    OutputFile output;
    if (open_output(outputName, output) != OUTPUT_OK) {
        std::fclose(input);
        return fail(printed, MSG_WRITE_NOT_CREATED);
    }

    std::vector<unsigned char> bytes;
    bool readOk = read_stream(input, inputName, bytes);
    std::fclose(input);
    if (!readOk) {
        discard_output(output);
        return fail(printed, MSG_READ_FAILED);
    }

    RenderResult result = render_file(bytes.data(), bytes.size(), inputName);
    printed += result.printed;
    if (!result.ok) {
        discard_output(output);
        return finish(printed, EXIT_RUN_FAILED);
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(result.text.data());
    switch (commit_output(output, text, result.text.size())) {
    case OUTPUT_OK:
        return finish(printed, EXIT_WROTE_OUTPUT);
    case OUTPUT_CANNOT_CREATE:
        return fail(printed, MSG_WRITE_NOT_CREATED);
    default:
        return fail(printed, MSG_WRITE_FAILED);
    }
}
