// The properties of a render: its refusals and the layout of its text.
#include "checks.h"
#include "mirvane_messages.h"

namespace {

// A refusal as printed: the message with the input name in place of its %s.
std::string with_name(const char* format, const std::string& name)
{
    std::string text = format;
    const std::size_t at = text.find("%s");
    return text.replace(at, 2, name);
}

std::string header_start(std::size_t slot)
{
    return "{Fn+F" + std::to_string(slot) + "}=\"";
}

}  // namespace

const char* check_render_printed(const std::string& printed, bool ok, const std::string& name)
{
    if (ok)
        return printed.empty() ? nullptr : "a successful render printed something";
    if (printed == with_name(MSG_NOT_MACRO_FILE, name) || printed == with_name(MSG_TRUNCATED, name))
        return nullptr;
    return "a refused render did not print exactly one refusal with the input name";
}

ExpectedRender expected_render(const unsigned char* file, std::size_t size, bool compilerShaped)
{
    if (size < 2 || file[0] != SIGNATURE_FIRST || file[1] != SIGNATURE_SECOND)
        return RENDER_NOT_MACRO_FILE;
    if (size < DATA_OFFSET)
        return RENDER_TRUNCATED;
    // Every title and body lies at or after the sum of the lengths before it, so lengths
    // that add up to more than the data area hold cannot all fit.
    std::size_t total = DATA_OFFSET;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot)
        total += title_length(file, slot) + body_length(file, slot);
    if (total > size)
        return RENDER_TRUNCATED;
    return compilerShaped ? RENDER_MUST_SUCCEED : RENDER_EITHER;
}

const char* check_render_outcome(ExpectedRender expected, const std::string& printed,
                                 const std::string& name)
{
    switch (expected) {
    case RENDER_MUST_SUCCEED:
        return printed.empty() ? nullptr : "a file the compiler could have written was refused";
    case RENDER_NOT_MACRO_FILE:
        return printed == with_name(MSG_NOT_MACRO_FILE, name)
                   ? nullptr
                   : "a file without the signature was not refused as such";
    case RENDER_TRUNCATED:
        return printed == with_name(MSG_TRUNCATED, name)
                   ? nullptr
                   : "a file too short for its directory was not refused as truncated";
    case RENDER_EITHER:
        break;
    }
    return nullptr;
}

const char* check_render_text(const unsigned char* file, std::size_t size, const std::string& text)
{
    if (size < DATA_OFFSET)
        return "a render succeeded without a complete directory";
    std::size_t at = 0;
    bool first = true;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const std::size_t titleLength = title_length(file, slot);
        if (titleLength == 0 && body_length(file, slot) == 0)
            continue;
        const std::string start = header_start(slot);
        if (first) {
            // The first macro's title is the first thing in the data area.
            const std::string header =
                start +
                std::string(reinterpret_cast<const char*>(file) + DATA_OFFSET, titleLength) +
                "\",\n";
            if (text.compare(0, header.size(), header) != 0)
                return "the text does not begin with the first macro's header line";
            at = header.size();
            first = false;
            continue;
        }
        // A body may hold any bytes, so an earlier match is possible; one in order must exist.
        at = text.find(start, at);
        if (at == std::string::npos)
            return "a macro's header line is missing or out of slot order";
        at += start.size();
    }
    if (first)
        return text.empty() ? nullptr : "text for a file whose slots are all empty";
    if (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0)
        return "the text does not end with the last macro's line ends";
    return nullptr;
}
