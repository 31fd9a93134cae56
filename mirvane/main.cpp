// mirvane: renders a system macro file back into macro source text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "banners.h"
#include "driver.h"
#include "dump.h"
#include "exit_status.h"
#include "file_image.h"
#include "file_io.h"
#include "file_messages.h"
#include "mirvane_messages.h"
#include "mirvane_naming.h"
#include "render_file.h"

namespace {

enum MirvaneOption {
    OPTION_CODE_PAGE,
    OPTION_DUMP,
    OPTION_FORCE,
    OPTION_HELP,
    OPTION_LOCATE,
    OPTION_NO_CLOBBER,
    OPTION_QUIET,
    OPTION_VERSION,
    OPTION_ROWS,  // the number of options
};
static_assert(OPTION_ROWS <= OPTION_LIMIT, "the command line has room for OPTION_LIMIT options");

// clang-format off
const OptionRow MIRVANE_OPTIONS[] = {
    {OPTION_CODE_PAGE, "--code-page", nullptr, "CP", read_code_page, RUN_FILES,
     "write the text in UTF-8, read from code page CP (437, 850, 932)"},
    {OPTION_DUMP, "--dump", nullptr, nullptr, nullptr, RUN_FILES,
     "write an annotated listing of the file instead of the text"},
    {OPTION_FORCE, "--force", nullptr, nullptr, nullptr, RUN_FILES,
     "replace an output that is read-only or a system macro file"},
    {OPTION_HELP, "--help", "-h", nullptr, nullptr, SHOW_HELP, "show this help"},
    {OPTION_LOCATE, "--locate", nullptr, nullptr, nullptr, RUN_FILES,
     "begin each message with the name of its file"},
    {OPTION_NO_CLOBBER, "--no-clobber", "-n", nullptr, nullptr, RUN_FILES,
     "never replace an existing file"},
    {OPTION_QUIET, "--quiet", "-q", nullptr, nullptr, RUN_FILES, "print no notes"},
    {OPTION_VERSION, "--version", "-V", nullptr, nullptr, SHOW_VERSION, "show the version"},
};
// clang-format on

const ProgramText MIRVANE = {MIRVANE_USAGE, MIRVANE_HELP_USAGE, MIRVANE_VERSION, MIRVANE_OPTIONS,
                             sizeof MIRVANE_OPTIONS / sizeof MIRVANE_OPTIONS[0]};

// A text longer than this is not kept in memory: the file is rendered again, straight into
// the output.
constexpr std::size_t KEPT_TEXT_LIMIT = 1 << 20;

// The most bytes past LOAD_LIMIT that the listing counts of an input that is no regular file.
constexpr std::uint64_t COUNTED_PAST_LIMIT = 1 << 20;

struct Names {
    std::string input;
    std::string output;
};

// "-" stays standard input and output; otherwise the ".MAC" and ".TXT" naming rules.
Names file_names(const std::vector<std::string>& files)
{
    Names names;
    names.input = files[0] == "-" ? "-" : mac_name_from_input(files[0]);
    if (files.size() == 2)
        names.output = files[1];
    else
        names.output = files[0] == "-" ? "-" : txt_name_from_input(files[0]);
    return names;
}

RenderResult make_text(const ByteBuffer& file, std::size_t loaded, std::uint64_t fileSize,
                       const std::string& name, bool dump, const RenderOptions& options)
{
    return dump ? dump_file(file.data(), loaded, fileSize, name, options)
                : render_file(file.data(), loaded, name, options);
}

// After a text written without a code page: a note for each macro that holds a double-byte
// first byte the text cannot carry back.
void note_lost_first_bytes(const RunChannel& channel, const RenderResult& result)
{
    for (std::size_t key : result.keysLosingFirstBytes) {
        char note[96];
        std::snprintf(note, sizeof note, MSG_LEAD_NOTE, static_cast<int>(key));
        print_note(channel, note);
    }
}

int run(int argc, char** argv)
{
    CommandLine line = read_command_line(argc, argv, MIRVANE);
    const bool countFits = file_count_fits(line, 2);
    if (line.kind == RUN_FILES && !countFits)
        line.kind = WRONG_COUNT;
    const Names names = countFits ? file_names(line.files) : Names{};
    // When the text goes to standard output, everything else goes to standard error.
    RunChannel channel;
    channel.stream = is_standard_output(names.output) ? stderr : stdout;
    channel.locate = option_given(line, OPTION_LOCATE);
    channel.quiet = option_given(line, OPTION_QUIET);
    set_memory_channel(channel);
    if (line.kind != RUN_FILES)
        return answer_command_line(line, MIRVANE, channel.stream);

    InputFile input;
    OutputFile output;
    const OutputRules rules =
        output_rules(line, OPTION_FORCE, OPTION_NO_CLOBBER, false, CHECK_NOT_MACRO_FILE);
    FileStep step = open_files(names.input, &names.output, rules, input, output);
    if (step != FILES_READY)
        return fail_file_step(channel, step, names.input, names.output);
    // Nothing past LOAD_LIMIT is ever read into memory. The listing counts the bytes after
    // the data, so the rest of an input that is no regular file is read and counted, up to
    // COUNTED_PAST_LIMIT, once the signature has shown a macro file.
    const bool dump = option_given(line, OPTION_DUMP);
    ByteBuffer file;
    bool more = false;
    bool read = read_input(input, LOAD_LIMIT, file, more);
    std::uint64_t fileSize = input.regular ? input.size : file.size;
    bool moreFollows = false;
    if (read && dump && more && !input.regular &&
        check_header(FileImage{file.data(), file.size}) == LOAD_OK) {
        std::uint64_t rest = 0;
        read = count_rest_of_input(input, COUNTED_PAST_LIMIT - 1, rest, moreFollows);
        fileSize += 1 + rest;  // the byte that showed there was more, and the rest
    }
    close_input(input);
    if (!read)
        return fail_file(channel, names.input, MSG_READ_FAILED);
    const std::size_t loaded = file.size;

    RenderOptions options;
    options.codePage = line.codePage;
    options.keepLimit = KEPT_TEXT_LIMIT;
    options.moreFollows = moreFollows;
    options.locate = channel.locate;
    // An output that replaces a file through a temporary is written as the text is made, in
    // one pass: a run that fails discards the temporary, and the output stays as it was. (One
    // that cannot be created is left to the steps below, which refuse the input first.)
    if (output.kind == OUTPUT_REPLACE && begin_output(output) == OUTPUT_OK) {
        options.textStream = output.stream;
        const RenderResult written = make_text(file, loaded, fileSize, names.input, dump, options);
        if (!written.ok) {
            discard_output(output);
            return finish_run(channel.stream, written.printed, EXIT_RUN_FAILED);
        }
        if (end_output(output, !written.writeFailed) != OUTPUT_OK)
            return fail_file(channel, names.output, MSG_WRITE_FAILED);
        if (!dump && line.codePage == nullptr)
            note_lost_first_bytes(channel, written);
        return EXIT_WROTE_OUTPUT;
    }
    RenderResult result = make_text(file, loaded, fileSize, names.input, dump, options);
    if (!result.ok)
        return finish_run(channel.stream, result.printed, EXIT_RUN_FAILED);
    if (result.textKept) {
        const unsigned char* text = reinterpret_cast<const unsigned char*>(result.text.data());
        const int status =
            put_output(channel, names.output, output, text, result.text.size(), false);
        if (status == EXIT_WROTE_OUTPUT && !dump && line.codePage == nullptr)
            note_lost_first_bytes(channel, result);
        return status;
    }
    // The file is known to render; now the text goes straight into the output.
    if (begin_output(output) != OUTPUT_OK)
        return fail_file(channel, names.output, MSG_WRITE_NOT_CREATED);
    options.textStream = output.stream;
    result = make_text(file, loaded, fileSize, names.input, dump, options);
    if (end_output(output, result.ok && !result.writeFailed) != OUTPUT_OK)
        return fail_file(channel, names.output, MSG_WRITE_FAILED);
    if (!dump && line.codePage == nullptr)
        note_lost_first_bytes(channel, result);
    return EXIT_WROTE_OUTPUT;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    return run_main("mirvane", argc, argv, run);
}
#else
int main(int argc, char** argv)
{
    return run_main("mirvane", argc, argv, run);
}
#endif
