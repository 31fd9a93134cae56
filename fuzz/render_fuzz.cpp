// File bytes into the in-memory render: a file is refused exactly when its bytes say so,
// with one of the renderer's own messages, and a rendered text is laid out macro by macro.
// The input sits in a buffer of exactly its size, so the sanitizers catch any read past it.
// Every body is also rendered by the reference item reader, with the text kept and passed
// over, which must give what the fast loop gives; and under code page 932 its text only
// checked by the fast loop must show the first byte without a character that the reference's
// whole text shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "lead_notes.h"
#include "render_body.h"
#include "render_file.h"

namespace {

const std::string INPUT_NAME = "FUZZ.MAC";

struct BodyRun {
    bool ok;
    std::size_t pos;
    Modifier modifier;
    std::string text;
    bool waiting;
    bool lost;
};

BodyRun run_body(bool reference, bool passedOver, const FileImage& file, std::size_t pos,
                 std::size_t bodyLength, Modifier modifier)
{
    TextOut out;
    out.overLimit = passedOver;  // none of the text kept
    out.keepLimit = passedOver ? 0 : SIZE_MAX;
    FirstBytes firstBytes;
    BodyRun run{false, pos, modifier, "", false, false};
    run.ok = reference
                 ? render_body_reference(file, run.pos, bodyLength, out, run.modifier, &firstBytes)
                 : render_body_fast(file, run.pos, bodyLength, out, run.modifier,
                                    passedOver ? nullptr : &firstBytes);
    run.text = finish_text(out);
    run.waiting = firstBytes.waiting;
    run.lost = firstBytes.lost;
    return run;
}

// A body's text under code page 932: converted whole by the reference, or only checked from
// its start by the fast loop; the first byte without a character it finds.
struct CheckedRun {
    bool ok;
    std::size_t pos;
    Modifier modifier;
    bool badByteFound;
    unsigned char badByte;
};

CheckedRun check_body(bool reference, const FileImage& file, std::size_t pos,
                      std::size_t bodyLength, Modifier modifier)
{
    TextOut out;
    out.codePage = find_code_page("932");
    if (!reference)
        check_text_only(out);
    CheckedRun run{false, pos, modifier, false, 0};
    run.ok = reference ? render_body_reference(file, run.pos, bodyLength, out, run.modifier)
                       : render_body_fast(file, run.pos, bodyLength, out, run.modifier);
    finish_text(out);
    run.badByteFound = out.badByteFound;
    run.badByte = out.badByte;
    return run;
}

// Each body of a file whose directory is whole, from where the one before it ended, by both
// ways of rendering it.
const char* check_both_paths(const unsigned char* data, std::size_t size)
{
    const FileImage file{data, size};
    if (check_header(file) != LOAD_OK)
        return nullptr;
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;
        if (!has_bytes(file, pos, entry.titleLength + entry.bodyLength))
            return nullptr;
        pos += entry.titleLength;
        const BodyRun reference = run_body(true, false, file, pos, entry.bodyLength, modifier);
        const BodyRun fast = run_body(false, false, file, pos, entry.bodyLength, modifier);
        const BodyRun passed = run_body(false, true, file, pos, entry.bodyLength, modifier);
        if (fast.ok != reference.ok || fast.pos != reference.pos ||
            fast.modifier != reference.modifier || fast.text != reference.text ||
            fast.waiting != reference.waiting || fast.lost != reference.lost)
            return "the fast loop and the reference differ";
        if (passed.ok != reference.ok || passed.pos != reference.pos ||
            passed.modifier != reference.modifier)
            return "the body passed over and the reference differ";
        const CheckedRun whole = check_body(true, file, pos, entry.bodyLength, modifier);
        const CheckedRun checked = check_body(false, file, pos, entry.bodyLength, modifier);
        if (checked.ok != whole.ok || checked.pos != whole.pos ||
            checked.modifier != whole.modifier || checked.badByteFound != whole.badByteFound ||
            checked.badByte != whole.badByte)
            return "the text only checked and the text converted whole differ";
        if (!reference.ok)
            return nullptr;
        pos = reference.pos;
        modifier = reference.modifier;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const RenderResult result = render_file(data, size, INPUT_NAME);
    require(check_render_printed(result.printed, result.ok, INPUT_NAME), "render: printed text");

    require(check_both_paths(data, size), "render: fast and reference paths");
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
    const FileImage image{data, size};
    require(result.keysLosingFirstBytes == keys_losing_first_bytes_reference(image)
                ? nullptr
                : "the notes gathered in the render differ from the reference walk",
            "render: notes");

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
