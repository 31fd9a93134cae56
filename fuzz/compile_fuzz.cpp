// Source bytes into the in-memory compile: what it prints is made of the compiler's own
// reports and messages, and a file it writes is one the compiler can write.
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
    return 0;
}
