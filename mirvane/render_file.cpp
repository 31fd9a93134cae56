// The renderer's layout: the walk over the ten slots, definition header lines, line ends.
#include "render_file.h"

#include "file_image.h"
#include "mirvane_messages.h"
#include "render_body.h"

namespace {

// Longest text one body byte can give: a two-byte pair becomes a name of at most 13 characters.
constexpr std::size_t TEXT_PER_BODY_BYTE = 7;
constexpr std::size_t TEXT_PER_SLOT = 16;  // header line without the title, and the line ends

// A message that carries the input name in place of its %s; names of any length.
void print_named(std::string& printed, const char* format, const std::string& name)
{
    const std::string text = format;
    const std::size_t at = text.find("%s");
    printed.append(text, 0, at);
    printed += name;
    printed.append(text, at + 2, std::string::npos);
}

// Room for the whole text, so that appending never moves it: from the directory, but never
// more than the bytes of the file can give.
std::size_t text_estimate(const FileImage& file)
{
    std::size_t estimate = 0;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        DirectoryEntry entry = read_entry(file, slot);
        estimate += TEXT_PER_SLOT + entry.titleLength + TEXT_PER_BODY_BYTE * entry.bodyLength;
    }
    std::size_t bound = TEXT_PER_SLOT * MACRO_SLOT_COUNT + TEXT_PER_BODY_BYTE * file.size;
    return estimate < bound ? estimate : bound;
}

// "{Fn+F", the slot number, "}=\"", the title bytes unchanged, "\",\n".
bool append_header(const FileImage& file, std::size_t& pos, std::size_t slot,
                   std::size_t titleLength, std::string& text)
{
    append_text(text, "{Fn+F");
    if (slot == 10) {
        append_text(text, "10");
    } else {
        text.push_back(static_cast<char>('0' + slot));
    }
    append_text(text, "}=\"");
    if (!copy_bytes(file, pos, titleLength, text))
        return false;
    append_text(text, "\",\n");  // a line feed alone ends the header line
    return true;
}

}  // namespace

RenderResult render_file(const unsigned char* bytes, std::size_t size, const std::string& inputName)
{
    RenderResult result;
    const FileImage file{bytes, size};
    switch (check_header(file)) {
    case LOAD_NOT_MACRO_FILE:
        print_named(result.printed, MSG_NOT_MACRO_FILE, inputName);
        return result;
    case LOAD_TRUNCATED:
        print_named(result.printed, MSG_TRUNCATED, inputName);
        return result;
    case LOAD_OK:
        break;
    }

    std::string& text = result.text;
    text.reserve(text_estimate(file));
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;  // never reset between macros
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;  // an empty slot owns no bytes
        // Title and body must both lie in the file; an item of the body may still run past
        // the body's end, and the next slot's title then starts after it.
        if (!has_bytes(file, pos, entry.titleLength + entry.bodyLength) ||
            !append_header(file, pos, slot, entry.titleLength, text) ||
            !render_body(file, pos, entry.bodyLength, text, modifier)) {
            text.clear();
            print_named(result.printed, MSG_TRUNCATED, inputName);
            return result;
        }
        append_text(text, "\r\n\r\n");
    }
    result.ok = true;
    return result;
}
