// kastrel: compiles macro source text into a system macro file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compile.h"
#include "file_io.h"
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
        print_message(printed, KASTREL_USAGE);
        return finish(printed, EXIT_WROTE_OUTPUT);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_message(printed, KASTREL_VERSION);
        return finish(printed, EXIT_WROTE_OUTPUT);
    }
    if (argc != 2 && argc != 3) {
        print_message(printed, KASTREL_USAGE);
        return finish(printed, EXIT_USAGE);
    }

    const std::string sourceName = argv[1];
    const std::string outputName =
        argc == 2 ? mac_name_from_source(argv[1]) : mac_name_from_output(argv[2]);

    std::FILE* source = std::fopen(sourceName.c_str(), "rb");
    if (source == nullptr)
        return fail(printed, MSG_READ_NOT_FOUND);
    if (same_file(sourceName, outputName)) {
        std::fclose(source);
        return fail(printed, MSG_SAME_FILE);
    }
    OutputFile output;
    if (open_output(outputName, output) != OUTPUT_OK) {
        std::fclose(source);
        return fail(printed, MSG_WRITE_NOT_CREATED);
    }

    std::vector<unsigned char> bytes;
    bool readOk = read_stream(source, sourceName, bytes);
    std::fclose(source);
    if (!readOk) {
        discard_output(output);
        return fail(printed, MSG_READ_FAILED);
    }

    CompileResult result = compile_source(bytes.data(), bytes.size());
    if (!result.ok) {
        discard_output(output);
        return finish(result.printed, EXIT_RUN_FAILED);
    }
    // The reports of the run come out before the file is put in place, as they arose.
    finish(result.printed, EXIT_WROTE_OUTPUT);
    switch (commit_output(output, result.file.data(), result.file.size())) {
    case OUTPUT_OK:
        return EXIT_WROTE_OUTPUT;
    case OUTPUT_CANNOT_CREATE:
        return fail(printed, MSG_WRITE_NOT_CREATED);
    default:
        return fail(printed, MSG_WRITE_FAILED);
    }
}
