// Source bytes into the in-memory compile: what it prints is made of the compiler's own
// reports and messages, a file it writes is one the compiler can write, and located, quiet
// and strict runs say the same (they print every report the long way, though typed text and
// key tokens still take the quick paths there), and so does the reference translation: every
// input is also filtered and translated by the reference paths, which must give the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "compile.h"
#include "emit.h"
#include "prepass.h"
#include "translate.h"

// A comment line and line ends before the source leave the pre-pass where it started: at
// the start of a line, outside braces, with nothing copied.
constexpr char NEUTRAL_PREFIX[] = "; a comment line\r\n\r\n\t";

namespace {

// What the pre-pass and the translation give on one kind of path: the fast ones or the
// reference ones.
struct PathRun {
    bool ok = false;
    std::string printed;
    std::vector<unsigned char> file;
};

PathRun compile_on_paths(bool reference, const std::uint8_t* data, std::size_t size)
{
    PathRun run;
    Diagnostics diagnostics;
    std::vector<unsigned char> text(size);
    std::size_t length = 0;
    run.ok = reference ? filter_source_reference(data, size, text.data(), length, diagnostics)
                       : filter_source_fast(data, size, text.data(), length, diagnostics);
    std::unique_ptr<MacroSlot[]> slots(new MacroSlot[MACRO_SLOT_COUNT]);
    if (run.ok)
        run.ok = reference ? translate_text_reference(text.data(), length, slots.get(),
                                                      typing_with_leads, diagnostics)
                           : translate_text_fast(text.data(), length, slots.get(),
                                                 typing_with_leads, diagnostics);
    flush_printed(diagnostics.printed);
    run.printed = diagnostics.printed.kept;
    if (run.ok)
        run.file = emit_file(slots.get());
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CompileResult result = compile_source(data, size);
    require(check_compile_printed(result.printed, result.ok), "compile: printed text");
    if (result.ok) {
        require(check_compiled_file(result.file), "compile: written file");
    } else {
        require(result.file.empty() ? nullptr : "a failed compile gave a file", "compile: outcome");
    }

    std::string prefixed = NEUTRAL_PREFIX;
    prefixed.append(reinterpret_cast<const char*>(data), size);
    const CompileResult again =
        compile_source(reinterpret_cast<const unsigned char*>(prefixed.data()), prefixed.size());
    require(again.ok == result.ok && again.printed == result.printed && again.file == result.file
                ? nullptr
                : "a leading comment line changed the compile",
            "compile: leading comment");

    // With places, every message has its place in front and is otherwise the same.
    CompileOptions located;
    located.locate = true;
    located.sourceName = "S";
    const CompileResult placed = compile_source(data, size, located);
    std::string messages;
    for (const Diagnostic& d : placed.diagnostics)
        messages += d.text;
    require(placed.ok == result.ok && placed.file == result.file && messages == result.printed
                ? nullptr
                : "a located compile said or wrote something else",
            "compile: located");

    // Quiet: the same run without its warnings, the reports it goes on after.
    CompileOptions quiet;
    quiet.quiet = true;
    const CompileResult hushed = compile_source(data, size, quiet);
    std::string errors;
    for (const Diagnostic& d : placed.diagnostics)
        if (!d.warning)
            errors += d.text;
    require(hushed.ok == result.ok && hushed.file == result.file && hushed.printed == errors
                ? nullptr
                : "a quiet compile said or wrote something else than the errors",
            "compile: quiet");

    // Strict: the same up to the first report, which ends the run.
    CompileOptions strict;
    strict.strict = true;
    const CompileResult stopped = compile_source(data, size, strict);
    const std::size_t report =
        result.printed.rfind("skipped : ", 0) == 0 ? 0 : result.printed.find("\nskipped : ");
    bool same = false;
    if (report == std::string::npos) {
        same = stopped.ok == result.ok && stopped.printed == result.printed &&
               stopped.file == result.file;
    } else {
        // The first report ends at the first line feed after its "skipped : " (a report of a
        // key name or of bytes other than a line feed), or the run printed it differently.
        const std::size_t from = report == 0 ? 0 : report + 1;
        same = !stopped.ok && stopped.file.empty() &&
               result.printed.compare(0, stopped.printed.size(), stopped.printed) == 0 &&
               stopped.printed.size() > from && stopped.printed.back() == '\n';
    }
    require(same ? nullptr : "a strict compile went on past its first report", "compile: strict");

    const PathRun fast = compile_on_paths(false, data, size);
    const PathRun reference = compile_on_paths(true, data, size);
    require(fast.ok == reference.ok && fast.printed == reference.printed &&
                    fast.file == reference.file
                ? nullptr
                : "the fast and the reference paths differ",
            "compile: reference paths");
    return 0;
}
