// Source bytes into the in-memory compile: what it prints is made of the compiler's own
// reports and messages, a file it writes is one the compiler can write, and located and strict
// runs (which take none of the quick paths of typed text and key tokens) say the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks.h"
#include "compile.h"

// A comment line and line ends before the source leave the pre-pass where it started: at
// the start of a line, outside braces, with nothing copied.
constexpr char NEUTRAL_PREFIX[] = "; a comment line\r\n\r\n\t";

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
    return 0;
}
