// kastrel: compiles macro source text into a system macro file.
#include <string>

#include "compile.h"
#include "driver.h"
#include "exit_status.h"
#include "file_io.h"
#include "kastrel_naming.h"
#include "print.h"

int main(int argc, char** argv)
{
    CommandLine line = read_command_line(argc, argv);
    if (line != RUN_FILES)
        return answer_command_line(line, KASTREL_USAGE, KASTREL_VERSION);

    const std::string sourceName = argv[1];
    const std::string outputName =
        argc == 2 ? mac_name_from_source(argv[1]) : mac_name_from_output(argv[2]);

    OutputFile output;
    ByteBuffer source;
    FileStep step = open_and_read(sourceName, outputName, output, source);
    if (step != FILES_READY)
        return fail_run(file_step_message(step));

    CompileResult result = compile_source(source.data(), source.size());
    if (!result.ok) {
        discard_output(output);
        return finish_run(result.printed, EXIT_RUN_FAILED);
    }
    // The reports of the run come out before the file is put in place, as they arose.
    finish_run(result.printed, EXIT_WROTE_OUTPUT);
    return put_output(output, result.file.data(), result.file.size());
}
