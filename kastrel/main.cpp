// kastrel: compiles macro source text into a system macro file.
#include <cstdint>
#include <string>

#include "compile.h"
#include "driver.h"
#include "exit_status.h"
#include "file_io.h"
#include "file_messages.h"
#include "kastrel_naming.h"
#include "key_list.h"
#include "print.h"

namespace {

const OptionRow KASTREL_OPTIONS[] = {
    {OPTION_CHECK, "--check", nullptr, nullptr, "compile and report, write no file"},
    {OPTION_CODE_PAGE, "--code-page", nullptr, "CP",
     "read a UTF-8 source, typed in code page CP (437, 850, 932)"},
    {OPTION_FORCE, "--force", nullptr, nullptr,
     "replace an output that is read-only or no system macro file"},
    {OPTION_HELP, "--help", "-h", nullptr, "show this help"},
    {OPTION_LIST_KEYS, "--list-keys", nullptr, nullptr,
     "list every key name and its keystroke pair"},
    {OPTION_LOCATE, "--locate", nullptr, nullptr,
     "begin each diagnostic from the source with FILE:LINE:COLUMN:"},
    {OPTION_NO_CLOBBER, "--no-clobber", "-n", nullptr, "never replace an existing file"},
    {OPTION_STRICT, "--strict", nullptr, nullptr,
     "end the run at the first skipped character or key name"},
    {OPTION_VERSION, "--version", nullptr, nullptr, "show the version"},
};

const ProgramText KASTREL = {KASTREL_USAGE, KASTREL_VERSION, KASTREL_OPTIONS,
                             sizeof KASTREL_OPTIONS / sizeof KASTREL_OPTIONS[0]};

// "-" is standard output; otherwise the one- or two-argument naming rule.
std::string output_name(const std::vector<std::string>& files)
{
    if (files.size() == 1)
        return files[0] == "-" ? "-" : mac_name_from_source(files[0]);
    return files[1] == "-" ? "-" : mac_name_from_output(files[1]);
}

int run(int argc, char** argv)
{
    CommandLine line = read_command_line(argc, argv, KASTREL);
    const bool check = line.given[OPTION_CHECK];
    const std::size_t files = line.files.size();
    if (line.kind == RUN_FILES && line.given[OPTION_LIST_KEYS])
        return write_answer(key_list_text());
    if (line.kind == RUN_FILES && (check ? files != 1 : files < 1 || files > 2))
        line.kind = WRONG_COUNT;
    const bool countFits = files >= 1 && files <= (check ? 1u : 2u);
    const std::string outputName = countFits && !check ? output_name(line.files) : "";
    // When the file goes to standard output, everything else goes to standard error.
    std::FILE* channel = is_standard_output(outputName) ? stderr : stdout;
    set_memory_channel(channel);
    if (line.kind != RUN_FILES)
        return answer_command_line(line, KASTREL, channel);

    const std::string& sourceName = line.files[0];
    InputFile input;
    OutputFile output;
    FileStep step = open_files(sourceName, check ? nullptr : &outputName,
                               output_rules(line, true, CHECK_MACRO_FILE), input, output);
    if (step != FILES_READY)
        return fail_run(channel, file_step_message(step));
    ByteBuffer source;
    bool more = false;
    bool read = read_input(input, SIZE_MAX, source, more);
    close_input(input);
    if (!read)
        return fail_run(channel, MSG_READ_FAILED);

    CompileOptions options;
    options.codePage = line.codePage;
    options.strict = line.given[OPTION_STRICT];
    options.locate = line.given[OPTION_LOCATE];
    options.sourceName = sourceName;
    options.reportStream = channel;  // the reports come out as they arise, before the file
    CompileResult result = compile_source(source.data(), source.size, options);
    source = ByteBuffer();
    if (!result.ok)
        return EXIT_RUN_FAILED;
    if (check)
        return EXIT_WROTE_OUTPUT;
    return put_output(channel, output, result.file.data(), result.file.size(), true);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    return run_main("kastrel", argc, argv, run);
}
#else
int main(int argc, char** argv)
{
    return run_main("kastrel", argc, argv, run);
}
#endif
