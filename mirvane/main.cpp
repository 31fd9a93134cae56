// mirvane: renders a system macro file back into macro source text.
#include <string>

#include "driver.h"
#include "exit_status.h"
#include "file_io.h"
#include "mirvane_naming.h"
#include "print.h"
#include "render_file.h"

int main(int argc, char** argv)
{
    CommandLine line = read_command_line(argc, argv);
    if (line != RUN_FILES)
        return answer_command_line(line, MIRVANE_USAGE, MIRVANE_VERSION);

    const std::string inputName = mac_name_from_input(argv[1]);
    const std::string outputName = argc == 2 ? txt_name_from_input(argv[1]) : argv[2];

    OutputFile output;
    ByteBuffer file;
    FileStep step = open_and_read(inputName, outputName, output, file);
    if (step != FILES_READY)
        return fail_run(file_step_message(step));

    RenderResult result = render_file(file.data(), file.size(), inputName);
    if (!result.ok) {
        discard_output(output);
        return finish_run(result.printed, EXIT_RUN_FAILED);
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(result.text.data());
    return put_output(output, text, result.text.size());
}
