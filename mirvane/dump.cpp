// The annotated listing: header, directory, titles and body items, line by line.
#include "dump.h"

#include <cstdio>

#include "file_image.h"
#include "key_names.h"
#include "mirvane_messages.h"
#include "render_body.h"

namespace {

constexpr std::size_t BYTES_PER_LINE = 16;
constexpr std::size_t BYTES_COLUMN = BYTES_PER_LINE * 3;  // "XX " for each byte

const char* const MODIFIER_NAMES[] = {"", "Shift", "Ctrl", "Alt"};

void append_offset(std::string& line, std::size_t offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "%06zX  ", offset);
    line += text;
}

// One listing line: offset, up to 16 bytes in hex, meaning; longer runs of bytes go on in
// lines of their own under it.
void dump_line(TextOut& out, const FileImage& file, std::size_t offset, std::size_t count,
               const std::string& meaning)
{
    std::size_t done = 0;
    do {
        std::string line;
        append_offset(line, offset + done);
        std::size_t piece = count - done < BYTES_PER_LINE ? count - done : BYTES_PER_LINE;
        for (std::size_t i = 0; i < piece; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", file.bytes[offset + done + i]);
            line += hex;
        }
        if (done == 0 && !meaning.empty()) {
            line.append(BYTES_COLUMN - 3 * piece, ' ');
            line += ' ';
            line += meaning;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        line += '\n';
        append_bytes(out, line.data(), line.size());
        done += piece;
    } while (done < count);
}

// Bytes of the file as characters: as they are, or from the code page in UTF-8, where a byte
// without a character is shown as the replacement character. Control bytes (line ends in a
// title among them) are shown as \xNN and a backslash as \\, so that every item keeps to its
// line.
std::string shown(const unsigned char* bytes, std::size_t count, const CodePage* codePage)
{
    std::string text;
    std::size_t i = 0;
    while (i < count) {
        const unsigned char b = bytes[i];
        if (b < 0x20 || b == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", b);
            text += escape;
            ++i;
            continue;
        }
        if (b == '\\') {
            text += "\\\\";
            ++i;
            continue;
        }
        if (codePage == nullptr) {
            text += static_cast<char>(b);
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        std::size_t used = decode_code_page(*codePage, bytes + i, count - i, codePoint);
        append_utf8(text, used == 0 ? 0xFFFD : codePoint);
        i += used == 0 ? 1 : used;
    }
    return text;
}

std::string number_text(std::size_t n)
{
    return std::to_string(n);
}

std::string bytes_text(std::size_t n)
{
    return number_text(n) + (n == 1 ? " byte" : " bytes");
}

std::string slot_name(std::size_t slot)
{
    return "Fn+F" + number_text(slot);
}

// What a typed character means: the character, or for the two bytes of a double-byte
// character of the code page, the character on the first and a note on the second.
std::string typed_meaning(const FileImage& file, std::size_t pos, std::size_t end,
                          const CodePage* codePage, bool& secondByteNext)
{
    const unsigned char w = file.bytes[pos];
    if (codePage != nullptr && has_double_byte_characters(*codePage) && pos + 2 < end &&
        pos + 3 < file.size) {
        BodyItem next;
        const unsigned char pair[2] = {w, file.bytes[pos + 2]};
        std::uint32_t codePoint = 0;
        if (read_body_item(file, pos + 2, next) && next.kind == ITEM_PLAIN &&
            decode_code_page(*codePage, pair, 2, codePoint) == 2) {
            std::string text;
            append_utf8(text, codePoint);
            secondByteNext = true;
            return text + "  typed, first byte";
        }
    }
    std::uint32_t codePoint = 0;
    if (codePage != nullptr && decode_code_page(*codePage, &w, 1, codePoint) != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "byte 0x%02X, no character in code page %d", w,
                      code_page_number(*codePage));
        return text;
    }
    return shown(&w, 1, codePage) + "  typed";
}

std::string item_meaning(const FileImage& file, std::size_t pos, const BodyItem& item,
                         Modifier modifier, const CodePage* codePage)
{
    switch (item.kind) {
    case ITEM_BRACKET_OPEN:
        return std::string(MODIFIER_NAMES[item.bracket]) + " bracket opens";
    case ITEM_BRACKET_CLOSE:
        return std::string(MODIFIER_NAMES[item.bracket]) + " bracket closes";
    case ITEM_ALT_TAP:
        return "{Alt}  the Alt key tapped alone";
    case ITEM_KEY:
        return written_key_names.row[item.row].text;
    case ITEM_NO_KEY:
        return "no key has this pair: nothing is written";
    case ITEM_SPACE:
        return modifier == MODIFIER_SHIFT ? "{Shift+Space}" : "a space";
    case ITEM_CHAIN:
    case ITEM_PLAIN:
        break;
    }
    // A chain call: the text the renderer writes for it, and the macro it calls.
    TextOut sample;
    Modifier unused = modifier;
    std::size_t at = pos;
    render_body(file, at, item.length, sample, unused);
    const std::string& written = finish_text(sample);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(written.data());
    std::string callee = slot_name(item.chainKey);
    if (item.nameLength > 0)
        callee += " of " + shown(file.bytes + pos + 3, item.nameLength, codePage);
    return shown(text, written.size(), codePage) + "  calls " + callee;
}

// The body of one slot, item by item; false when an item runs past the end of the file.
bool dump_body(TextOut& out, const FileImage& file, std::size_t& pos, std::size_t bodyLength,
               Modifier& modifier, const CodePage* codePage)
{
    const std::size_t end = pos + bodyLength;
    bool secondByte = false;
    BodyItem item;
    while (pos < end) {
        if (!read_body_item(file, pos, item))
            return false;
        std::string meaning;
        bool secondByteNext = false;
        if (item.kind == ITEM_PLAIN && secondByte)
            meaning = "typed, second byte";
        else if (item.kind == ITEM_PLAIN)
            meaning = typed_meaning(file, pos, end, codePage, secondByteNext);
        else
            meaning = item_meaning(file, pos, item, modifier, codePage);
        if (pos + item.length > end)
            meaning += " (runs " + bytes_text(pos + item.length - end) + " past the body)";
        dump_line(out, file, pos, item.length, meaning);
        secondByte = secondByteNext;
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return true;
}

bool dump_slots(TextOut& out, const FileImage& file, std::uint64_t fileSize,
                const CodePage* codePage)
{
    dump_line(out, file, 0, 2, "signature SM");
    dump_line(out, file, 2, 2, "header bytes, not examined");
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        std::string meaning = slot_name(slot) + ": ";
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            meaning += "empty";
        else
            meaning +=
                "title " + bytes_text(entry.titleLength) + ", body " + bytes_text(entry.bodyLength);
        dump_line(out, file, DIRECTORY_OFFSET + DIRECTORY_ENTRY_SIZE * (slot - 1),
                  DIRECTORY_ENTRY_SIZE, meaning);
    }
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;
        if (!has_bytes(file, pos, entry.titleLength + entry.bodyLength))
            return false;
        dump_line(out, file, pos, entry.titleLength,
                  slot_name(slot) + " title \"" +
                      shown(file.bytes + pos, entry.titleLength, codePage) + "\"");
        pos += entry.titleLength;
        if (!dump_body(out, file, pos, entry.bodyLength, modifier, codePage))
            return false;
    }
    std::string line;
    append_offset(line, pos);
    const std::uint64_t after = fileSize > pos ? fileSize - pos : 0;
    if (after == 0)
        line += "end of the data: nothing follows\n";
    else
        line += "end of the data: " + std::to_string(after) + " more byte" +
                (after == 1 ? "" : "s") + " not read\n";
    append_bytes(out, line.data(), line.size());
    return true;
}

}  // namespace

RenderResult dump_file(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                       const std::string& inputName, const RenderOptions& options)
{
    RenderResult result;
    const FileImage file{bytes, size};
    if (!header_fits(file, inputName, options.locate, result.printed))
        return result;
    TextOut out;
    out.keepLimit = options.keepLimit;
    out.stream = options.textStream;
    const bool complete = dump_slots(out, file, fileSize, options.codePage);
    finish_text(out);
    if (!complete) {
        print_refusal(result.printed, TRUNCATED_FILE, inputName, options.locate);
        return result;
    }
    result.ok = true;
    result.textKept = !out.overLimit;
    result.writeFailed = out.writeFailed;
    result.text = std::move(out.kept);
    return result;
}
