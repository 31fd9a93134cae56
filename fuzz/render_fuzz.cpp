// File bytes into the in-memory render: a file is refused exactly when its bytes say so,
// with one of the renderer's own messages, and a rendered text is laid out macro by macro.
// The input sits in a buffer of exactly its size, so the sanitizers catch any read past it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "render_file.h"

namespace {

const std::string INPUT_NAME = "FUZZ.MAC";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const RenderResult result = render_file(data, size, INPUT_NAME);
    require(check_render_printed(result.printed, result.ok, INPUT_NAME), "render: printed text");

    const std::vector<unsigned char> bytes(data, data + size);
    const bool compilerShaped = check_compiled_file(bytes) == nullptr;
    require(check_render_outcome(expected_render(data, size, compilerShaped), result.printed,
                                 INPUT_NAME),
            "render: outcome");
    if (!result.ok) {
        require(result.text.empty() ? nullptr : "a refused render gave text", "render: outcome");
        return 0;
    }
    require(check_render_text(data, size, result.text), "render: text layout");

    // Bytes after the last body are not read: the only look past an item, the Alt tap's,
    // sees no Alt tap beyond the file, and none in two zero bytes either.
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0x00);
    longer.push_back(0x00);
    const RenderResult again = render_file(longer.data(), longer.size(), INPUT_NAME);
    require(again.ok && again.text == result.text ? nullptr
                                                  : "bytes after the data changed the text",
            "render: trailing bytes");
    return 0;
}
