// kastrel: compiles macro source text into a system macro file.
#include <cstdint>
#include <string>

#include "banners.h"
#include "compile.h"
#include "driver.h"
#include "exit_status.h"
#include "file_io.h"
#include "file_messages.h"
#include "kastrel_messages.h"
#include "kastrel_naming.h"
#include "key_list.h"
#include "lint_listing.h"
#include "utf8_source.h"

namespace {

enum KastrelOption {
    OPTION_CHECK,
    OPTION_CODE_PAGE,
    OPTION_FORCE,
    OPTION_HELP,
    OPTION_LINT,
    OPTION_LIST_KEYS,
    OPTION_LOCATE,
    OPTION_NO_CLOBBER,
    OPTION_QUIET,
    OPTION_STRICT,
    OPTION_VERSION,
    OPTION_ROWS,  // the number of options
};
static_assert(OPTION_ROWS <= OPTION_LIMIT, "the command line has room for OPTION_LIMIT options");

// clang-format off
const OptionRow KASTREL_OPTIONS[] = {
    {OPTION_CHECK, "--check", nullptr, nullptr, nullptr, RUN_FILES,
     "compile and report, write no file"},
    {OPTION_CODE_PAGE, "--code-page", nullptr, "CP", read_code_page, RUN_FILES,
     "read a UTF-8 source, typed in code page CP (437, 850, 932)"},
    {OPTION_FORCE, "--force", nullptr, nullptr, nullptr, RUN_FILES,
     "replace an output that is read-only or no system macro file"},
    {OPTION_HELP, "--help", "-h", nullptr, nullptr, SHOW_HELP, "show this help"},
    {OPTION_LINT, "--lint", nullptr, nullptr, nullptr, RUN_FILES,
     "also warn of likely mistakes (implies --locate)"},
    {OPTION_LIST_KEYS, "--list-keys", nullptr, nullptr, nullptr, RUN_FILES,
     "list every key name and its keystroke pair"},
    {OPTION_LOCATE, "--locate", nullptr, nullptr, nullptr, RUN_FILES,
     "begin each message with its file, line and column"},
    {OPTION_NO_CLOBBER, "--no-clobber", "-n", nullptr, nullptr, RUN_FILES,
     "never replace an existing file"},
    {OPTION_QUIET, "--quiet", "-q", nullptr, nullptr, RUN_FILES,
     "leave out notes, lints and the reports a run goes on after"},
    {OPTION_STRICT, "--strict", nullptr, nullptr, nullptr, RUN_FILES,
     "end the run at the first skipped character or key name"},
    {OPTION_VERSION, "--version", "-V", nullptr, nullptr, SHOW_VERSION, "show the version"},
};
// clang-format on

const ProgramText KASTREL = {KASTREL_USAGE, KASTREL_HELP_USAGE, KASTREL_VERSION, KASTREL_OPTIONS,
                             sizeof KASTREL_OPTIONS / sizeof KASTREL_OPTIONS[0]};

// "-" is standard output; otherwise the one- or two-argument naming rule.
std::string output_name(const std::vector<std::string>& files)
{
    if (files.size() == 1)
        return files[0] == "-" ? "-" : mac_name_from_source(files[0]);
    return files[1] == "-" ? "-" : mac_name_from_output(files[1]);
}

// The files opened, the compile, the file put in place.
int compile_files(const CommandLine& line, const std::string& outputName, const RunChannel& channel,
                  bool& looksUtf8)
{
    const bool check = option_given(line, OPTION_CHECK);
    const std::string& sourceName = line.files[0];
    InputFile input;
    OutputFile output;
    const OutputRules rules =
        output_rules(line, OPTION_FORCE, OPTION_NO_CLOBBER, true, CHECK_MACRO_FILE);
    FileStep step = open_files(sourceName, check ? nullptr : &outputName, rules, input, output);
    if (step != FILES_READY)
        return fail_file_step(channel, step, sourceName, outputName);
    ByteBuffer source;
    bool more = false;
    bool read = read_input(input, SIZE_MAX, source, more);
    close_input(input);
    if (!read)
        return fail_file(channel, sourceName, MSG_READ_FAILED);

    CompileOptions options;
    options.codePage = line.codePage;
    options.strict = option_given(line, OPTION_STRICT);
    options.locate = channel.locate;
    options.quiet = channel.quiet;
    options.sourceName = sourceName;
    options.reportStream = channel.stream;  // the reports come out as they arise, before the file
    // The lints go among the run's messages in source order, so those come out together once
    // the compile is over (--quiet drops the lints).
    const bool lint = option_given(line, OPTION_LINT) && !channel.quiet;
    CompileResult result =
        lint ? compile_with_lints(source.data(), source.size, options, ServiceSettings())
             : compile_source(source.data(), source.size, options);
    if (lint)
        finish_run(channel.stream, result.printed, 0);
    looksUtf8 = line.codePage == nullptr && looks_like_utf8(source.data(), source.size);
    source = ByteBuffer();
    if (!result.ok)
        return EXIT_RUN_FAILED;
    if (check)
        return EXIT_WROTE_OUTPUT;
    return put_output(channel, outputName, output, result.file.data(), result.file.size(), true);
}

int run(int argc, char** argv)
{
    CommandLine line = read_command_line(argc, argv, KASTREL);
    if (line.kind == RUN_FILES && option_given(line, OPTION_LIST_KEYS))
        return write_answer(key_list_text());
    const bool check = option_given(line, OPTION_CHECK);
    const bool countFits = file_count_fits(line, check ? 1 : 2);
    if (line.kind == RUN_FILES && !countFits) {
        line.kind = WRONG_COUNT;
        if (check)
            line.problem = MSG_CHECK_ONE_FILE;
    }
    const std::string outputName = countFits && !check ? output_name(line.files) : "";
    // When the file goes to standard output, everything else goes to standard error.
    RunChannel channel;
    channel.stream = is_standard_output(outputName) ? stderr : stdout;
    channel.locate = option_given(line, OPTION_LOCATE) || option_given(line, OPTION_LINT);
    channel.quiet = option_given(line, OPTION_QUIET);
    set_memory_channel(channel);
    if (line.kind != RUN_FILES)
        return answer_command_line(line, KASTREL, channel.stream);

    bool looksUtf8 = false;
    const int status = compile_files(line, outputName, channel, looksUtf8);
    if (looksUtf8)
        print_note(channel, MSG_UTF8_NOTE);
    return status;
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
