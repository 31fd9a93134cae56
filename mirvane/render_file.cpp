// The renderer's layout: the walk over the ten slots, definition header lines, line ends.
#include "render_file.h"

#include <cstdio>

#include "file_image.h"
#include "mirvane_messages.h"
#include "render_body.h"
#include "run_messages.h"

namespace {

const char* const slot_digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// "{Fn+F", the slot number, "}=\"", the title bytes unchanged, "\",\n".
bool append_header(const FileImage& file, std::size_t& pos, std::size_t slot,
                   std::size_t titleLength, TextOut& out)
{
    append_text(out, "{Fn+F");
    if (slot == 10)
        append_text(out, "10");
    else
        append_text(out, slot_digits[slot]);
    append_text(out, "}=\"");
    const unsigned char* title = take_bytes(file, pos, titleLength);
    if (title == nullptr)
        return false;
    append_bytes(out, reinterpret_cast<const char*>(title), titleLength);
    append_text(out, "\",\n");  // a line feed alone ends the header line
    return true;
}

// The text of one title or body on its own, converted as the whole text is.
std::string text_of(TextOut& part, const CodePage* codePage)
{
    part.codePage = codePage;
    return finish_text(part);
}

// The walk over the slots; false when an item needs bytes past the end of the file. With
// macros, each title and body is also rendered on its own into it. The keys of the macros that
// lose a typed double-byte first byte are gathered as they are rendered: a body whose last
// written byte is such a byte loses it to the next macro's header, if one follows.
bool render_slots(const FileImage& file, TextOut& out, const RenderOptions& options,
                  RenderResult& result)
{
    std::vector<RenderedMacro>* macros = options.eachMacro ? &result.macros : nullptr;
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;  // never reset between macros
    std::size_t waitingKey = 0;         // a macro that ends in a first byte, 0 for none
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;         // an empty slot owns no bytes
        if (waitingKey != 0)  // the header's '{' follows the first byte that ended it
            result.keysLosingFirstBytes.push_back(waitingKey);
        waitingKey = 0;
        // Title and body must both lie in the file; an item of the body may still run past
        // the body's end, and the next slot's title then starts after it.
        const std::size_t titlePos = pos;
        const Modifier modifierBefore = modifier;
        if (!has_bytes(file, pos, entry.titleLength + entry.bodyLength) ||
            !append_header(file, pos, slot, entry.titleLength, out))
            return false;
        const std::size_t bodyPos = pos;
        FirstBytes firstBytes;  // followed without a code page only
        if (!render_body(file, pos, entry.bodyLength, out, modifier,
                         out.codePage == nullptr ? &firstBytes : nullptr))
            return false;
        append_text(out, "\r\n\r\n");
        if (firstBytes.lost)
            result.keysLosingFirstBytes.push_back(slot);
        else if (firstBytes.waiting)
            waitingKey = slot;
        if (macros != nullptr) {
            TextOut title;
            append_bytes(title,
                         reinterpret_cast<const char*>(bytes_at(file, titlePos, entry.titleLength)),
                         entry.titleLength);
            TextOut body;
            std::size_t at = bodyPos;
            Modifier state = modifierBefore;
            render_body(file, at, entry.bodyLength, body, state);
            macros->push_back(RenderedMacro{slot, entry.titleLength, entry.bodyLength,
                                            text_of(title, out.codePage),
                                            text_of(body, out.codePage)});
        }
    }
    return true;
}

// The most text a file can give, from its directory alone: each slot's header line and line
// ends, every title byte as the longest UTF-8 form, and every body byte, with what its last
// item may run past it, as the most a body gives per byte.
constexpr std::size_t HEADER_AND_LINE_ENDS = sizeof "{Fn+F10}=\"\",\n\r\n\r\n" - 1;
std::size_t most_text(const FileImage& file)
{
    std::size_t most = 0;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        most += HEADER_AND_LINE_ENDS + UTF8_FORM_LONGEST * entry.titleLength +
                MOST_TEXT_PER_BODY_BYTE * (entry.bodyLength + LONGEST_ITEM_OVERRUN);
    }
    return most;
}

}  // namespace

void print_named(std::string& printed, const char* format, const std::string& name)
{
    const std::string text = format;
    const std::size_t at = text.find("%s");
    printed.append(text, 0, at);
    printed += name;
    printed.append(text, at + 2, std::string::npos);
}

void print_refusal(std::string& printed, FileRefusal refusal, const std::string& inputName,
                   bool locate)
{
    const char* format = refusal == NOT_MACRO_FILE
                             ? (locate ? MSG_NOT_MACRO_FILE_LOCATED : MSG_NOT_MACRO_FILE)
                             : (locate ? MSG_TRUNCATED_LOCATED : MSG_TRUNCATED);
    print_named(printed, format, inputName);
}

bool header_fits(const FileImage& file, const std::string& inputName, bool locate,
                 std::string& printed)
{
    switch (check_header(file)) {
    case LOAD_NOT_MACRO_FILE:
        print_refusal(printed, NOT_MACRO_FILE, inputName, locate);
        return false;
    case LOAD_TRUNCATED:
        print_refusal(printed, TRUNCATED_FILE, inputName, locate);
        return false;
    case LOAD_OK:
        break;
    }
    return true;
}

void print_no_character(std::string& printed, unsigned char byte, const CodePage& codePage,
                        const std::string& inputName, bool locate)
{
    if (locate) {
        printed += inputName;
        printed += ": ";
        printed += MSG_ERROR_MARK;
    }
    char message[64];
    std::snprintf(message, sizeof message, MSG_NO_CHARACTER, static_cast<unsigned>(byte),
                  code_page_number(codePage));
    printed += message;
}

RenderResult make_file_text(const unsigned char* bytes, std::size_t size,
                            const std::string& inputName, const RenderOptions& options,
                            WriteSlots write_slots, TextConversion conversion, std::size_t mostText)
{
    RenderResult result;
    const FileImage file{bytes, size};
    if (!header_fits(file, inputName, options.locate, result.printed))
        return result;

    TextOut out;
    out.codePage = conversion == TEXT_IN_CODE_PAGE ? options.codePage : nullptr;
    out.keepLimit = options.keepLimit;
    out.stream = options.textStream;
    out.refusedAtBadByte = true;  // a byte without a character refuses the file
    // A text that may be longer than what is kept is first only checked, then made again
    // straight into the stream.
    if (out.stream == nullptr && mostText > out.keepLimit)
        check_text_only(out);
    const bool complete = write_slots(file, out, options, result);
    finish_text(out);
    if (!complete) {
        print_refusal(result.printed, TRUNCATED_FILE, inputName, options.locate);
        return result;
    }
    if (out.badByteFound) {
        print_no_character(result.printed, out.badByte, *options.codePage, inputName,
                           options.locate);
        return result;
    }
    result.ok = true;
    result.textKept = !out.overLimit;
    result.writeFailed = out.writeFailed;
    result.text = std::move(out.kept);
    return result;
}

RenderResult render_file(const unsigned char* bytes, std::size_t size, const std::string& inputName,
                         const RenderOptions& options)
{
    const std::size_t mostText =
        check_header(FileImage{bytes, size}) == LOAD_OK ? most_text(FileImage{bytes, size}) : 0;
    return make_file_text(bytes, size, inputName, options, render_slots, TEXT_IN_CODE_PAGE,
                          mostText);
}
