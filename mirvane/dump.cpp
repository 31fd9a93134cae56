// The annotated listing: header, directory, titles and body items, line by line, each written
// straight into the text's block.
#include "dump.h"

#include <cstring>

#include "file_image.h"
#include "key_names.h"
#include "mirvane_messages.h"
#include "render_body.h"

namespace {

constexpr std::size_t BYTES_PER_LINE = 16;
constexpr std::size_t BYTES_COLUMN = BYTES_PER_LINE * 3;  // "XX " for each byte
constexpr std::size_t OFFSET_DIGITS = 6;

// The longest line: the offset, 16 bytes in hex, the longest meaning and the line feed. The
// longest meanings: a title of 255 bytes, each shown as \xNN, with "Fn+F10 title" and its
// quotes; a chain call's text and its name, each byte shown so, with "calls Fn+F10 of" and how
// far it runs past its body.
constexpr std::size_t SHOWN_PER_BYTE = 4;  // "\xNN"; UTF-8 takes at most 3
constexpr std::size_t TITLE_MEANING = 16 + SHOWN_PER_BYTE * LONGEST_TITLE_ENTRY;
constexpr std::size_t CHAIN_MEANING =
    SHOWN_PER_BYTE * (ITEM_TEXT_LIMIT + MAX_CHAIN_NAME_COPY) + 24 + 40;
constexpr std::size_t LINE_ROOM = OFFSET_DIGITS + 2 + BYTES_COLUMN + 1 +
                                  (TITLE_MEANING > CHAIN_MEANING ? TITLE_MEANING : CHAIN_MEANING) +
                                  1;
static_assert(LINE_ROOM <= TEXT_BLOCK_SIZE, "a line fits a block");

const char* const MODIFIER_NAMES[] = {"", "Shift", "Ctrl", "Alt"};
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// A line as it is written: at points into the text's block, with room for LINE_ROOM bytes.
struct Line {
    char* start;
    char* at;
};

Line begin_line(TextOut& out)
{
    char* start = text_room(out, LINE_ROOM);
    return Line{start, start};
}

// The line ends without the spaces before its end.
void end_line(TextOut& out, Line& line)
{
    while (line.at > line.start && line.at[-1] == ' ')
        --line.at;
    *line.at++ = '\n';
    out.used += static_cast<std::size_t>(line.at - line.start);
}

void put_text(Line& line, const char* text, std::size_t length)
{
    std::memcpy(line.at, text, length);
    line.at += length;
}

void put_text(Line& line, const char* text)
{
    put_text(line, text, std::strlen(text));
}

void put_hex_byte(Line& line, unsigned char b)
{
    line.at[0] = HEX_DIGITS[b >> 4];
    line.at[1] = HEX_DIGITS[b & 0x0F];
    line.at += 2;
}

// At least six hexadecimal digits, then two spaces.
void put_offset(Line& line, std::size_t offset)
{
    if (offset >> (4 * OFFSET_DIGITS) == 0) {  // every offset of a file the renderer reads
        for (std::size_t i = OFFSET_DIGITS; i-- > 0;)
            line.at[OFFSET_DIGITS - 1 - i] = HEX_DIGITS[(offset >> (4 * i)) & 0x0F];
        line.at[OFFSET_DIGITS] = ' ';
        line.at[OFFSET_DIGITS + 1] = ' ';
        line.at += OFFSET_DIGITS + 2;
        return;
    }
    std::size_t digits = OFFSET_DIGITS;
    while (digits < 2 * sizeof offset && (offset >> (4 * digits)) != 0)
        ++digits;
    for (std::size_t i = digits; i-- > 0;)
        *line.at++ = HEX_DIGITS[(offset >> (4 * i)) & 0x0F];
    put_text(line, "  ", 2);
}

void put_number(Line& line, std::uint64_t n)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        *line.at++ = digits[--count];
}

void put_bytes_count(Line& line, std::uint64_t n)
{
    put_number(line, n);
    put_text(line, n == 1 ? " byte" : " bytes");
}

void put_slot_name(Line& line, std::size_t slot)
{
    put_text(line, "Fn+F", 4);
    put_number(line, slot);
}

void put_escaped(Line& line, unsigned char b)
{
    put_text(line, "\\x", 2);
    put_hex_byte(line, b);
}

// Bytes of the file as characters that print: 0x20 to 0x7E as they are, but a backslash as
// \\; without a code page every other byte as \xNN, with one its characters in UTF-8, control
// bytes as \xNN and a byte without a character as the replacement character. So every item
// keeps to its line and the listing is text.
void put_shown(Line& line, const unsigned char* bytes, std::size_t count, const CodePage* codePage)
{
    std::size_t i = 0;
    while (i < count) {
        const unsigned char b = bytes[i];
        if (b == '\\') {
            put_text(line, "\\\\", 2);
            ++i;
        } else if (b >= 0x20 && b < 0x7F) {
            *line.at++ = static_cast<char>(b);
            ++i;
        } else if (codePage == nullptr || b < 0x20 || b == 0x7F) {
            put_escaped(line, b);
            ++i;
        } else {
            std::uint32_t codePoint = 0;
            const std::size_t used = decode_code_page(*codePage, bytes + i, count - i, codePoint);
            line.at += utf8_form(used == 0 ? 0xFFFD : codePoint, line.at);
            i += used == 0 ? 1 : used;
        }
    }
}

// The first line of a part: the offset, up to 16 of its bytes in hex, and the meaning's
// column; the caller writes the meaning and ends the line.
Line begin_part(TextOut& out, const FileImage& file, std::size_t offset, std::size_t count)
{
    Line line = begin_line(out);
    put_offset(line, offset);
    // The column in one piece of spaces, then the bytes over it.
    static const char blanks[BYTES_COLUMN + 1] = {
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::memcpy(line.at, blanks, sizeof blanks);
    const unsigned char* bytes = bytes_at(file, offset, count);
    const std::size_t piece = bytes == nullptr         ? 0
                              : count < BYTES_PER_LINE ? count
                                                       : BYTES_PER_LINE;
    for (std::size_t i = 0; i < piece; ++i) {
        const unsigned char b = bytes[i];
        line.at[3 * i] = HEX_DIGITS[b >> 4];
        line.at[3 * i + 1] = HEX_DIGITS[b & 0x0F];
    }
    line.at += sizeof blanks;
    return line;
}

// After the first line of a part: its bytes from the 17th on, 16 a line.
void end_part(TextOut& out, Line& line, const FileImage& file, std::size_t offset,
              std::size_t count)
{
    end_line(out, line);
    const unsigned char* bytes = bytes_at(file, offset, count);
    for (std::size_t done = BYTES_PER_LINE; bytes != nullptr && done < count;
         done += BYTES_PER_LINE) {
        Line more = begin_line(out);
        put_offset(more, offset + done);
        const std::size_t piece = count - done < BYTES_PER_LINE ? count - done : BYTES_PER_LINE;
        for (std::size_t i = 0; i < piece; ++i) {
            put_hex_byte(more, bytes[done + i]);
            *more.at++ = ' ';
        }
        end_line(out, more);
    }
}

// A part whose meaning is one fixed text.
void dump_part(TextOut& out, const FileImage& file, std::size_t offset, std::size_t count,
               const char* meaning)
{
    Line line = begin_part(out, file, offset, count);
    put_text(line, meaning);
    end_part(out, line, file, offset, count);
}

// What a typed character means: the character, or for the two bytes of a double-byte
// character of the code page, the character on the first and a note on the second.
void put_typed(Line& line, const FileImage& file, std::size_t pos, std::size_t end, unsigned char w,
               const CodePage* codePage, bool& secondByteNext)
{
    if (codePage != nullptr && has_double_byte_characters(*codePage) && pos + 2 < end &&
        pos + 3 < file.size) {
        BodyItem next;
        std::uint32_t codePoint = 0;
        bool paired = false;
        if (read_body_item(file, pos + 2, next) && next.kind == ITEM_PLAIN) {
            const unsigned char pair[2] = {w, next.w};
            paired = decode_code_page(*codePage, pair, 2, codePoint) == 2;
        }
        if (paired) {
            line.at += utf8_form(codePoint, line.at);
            put_text(line, "  typed, first byte");
            secondByteNext = true;
            return;
        }
    }
    std::uint32_t codePoint = 0;
    if (codePage != nullptr && decode_code_page(*codePage, &w, 1, codePoint) != 1) {
        put_text(line, "byte 0x");
        put_hex_byte(line, w);
        put_text(line, ", no character in code page ");
        put_number(line, static_cast<std::uint64_t>(code_page_number(*codePage)));
        return;
    }
    put_shown(line, &w, 1, codePage);
    put_text(line, "  typed");
}

void put_item_meaning(Line& line, const FileImage& file, std::size_t pos, const BodyItem& item,
                      Modifier modifier, const CodePage* codePage)
{
    switch (item.kind) {
    case ITEM_BRACKET_OPEN:
        put_text(line, MODIFIER_NAMES[item.bracket]);
        put_text(line, " bracket opens");
        return;
    case ITEM_BRACKET_CLOSE:
        put_text(line, MODIFIER_NAMES[item.bracket]);
        put_text(line, " bracket closes");
        return;
    case ITEM_ALT_TAP:
        put_text(line, "{Alt}  the Alt key tapped alone");
        return;
    case ITEM_KEY: {
        const WrittenName& name = written_key_names.row[item.row];
        put_text(line, name.text, name.length);
        return;
    }
    case ITEM_NO_KEY:
        put_text(line, "no key has this pair: nothing is written");
        return;
    case ITEM_SPACE:
        put_text(line, modifier == MODIFIER_SHIFT ? "{Shift+Space}" : "a space");
        return;
    case ITEM_CHAIN:
    case ITEM_PLAIN:
        break;
    }
    // A chain call: the text the renderer writes for it, and the macro it calls.
    char written[ITEM_TEXT_LIMIT];
    const char* writtenEnd = write_item_text(file, pos, item, modifier, written);
    put_shown(line, reinterpret_cast<const unsigned char*>(written),
              static_cast<std::size_t>(writtenEnd - written), codePage);
    put_text(line, "  calls ");
    put_slot_name(line, item.chainKey);
    if (item.nameLength > 0) {
        put_text(line, " of ");
        put_shown(line, bytes_at(file, pos + 3, item.nameLength), item.nameLength, codePage);
    }
}

// The body of one slot, item by item; false when an item runs past the end of the file.
bool dump_body(TextOut& out, const FileImage& file, std::size_t& pos, std::size_t bodyLength,
               Modifier& modifier, const CodePage* codePage)
{
    const std::size_t end = pos + bodyLength;
    bool secondByte = false;
    BodyItem item;
    while (pos < end) {
        if (text_only_passed(out))
            return render_body(file, pos, end - pos, out, modifier);
        if (!read_body_item(file, pos, item))
            return false;
        Line line = begin_part(out, file, pos, item.length);
        bool secondByteNext = false;
        if (item.kind == ITEM_PLAIN && secondByte)
            put_text(line, "typed, second byte");
        else if (item.kind == ITEM_PLAIN)
            put_typed(line, file, pos, end, item.w, codePage, secondByteNext);
        else
            put_item_meaning(line, file, pos, item, modifier, codePage);
        if (pos + item.length > end) {
            put_text(line, " (runs ");
            put_bytes_count(line, pos + item.length - end);
            put_text(line, " past the body)");
        }
        end_part(out, line, file, pos, item.length);
        secondByte = secondByteNext;
        modifier = modifier_after(item, modifier);
        pos += item.length;
    }
    return true;
}

// The last line: where the data ends and what follows it.
void dump_end(TextOut& out, std::size_t pos, std::uint64_t fileSize, bool moreFollows)
{
    Line line = begin_line(out);
    put_offset(line, pos);
    put_text(line, "end of the data: ");
    const std::uint64_t after = fileSize > pos ? fileSize - pos : 0;
    if (moreFollows) {
        put_text(line, "more than ");
        put_number(line, after);
        put_text(line, " bytes follow, not read");
    } else if (after == 0) {
        put_text(line, "nothing follows");
    } else {
        put_number(line, after);
        put_text(line, after == 1 ? " more byte not read" : " more bytes not read");
    }
    end_line(out, line);
}

bool dump_slots(const FileImage& file, TextOut& out, const RenderOptions& options, RenderResult&)
{
    dump_part(out, file, 0, 2, "signature SM");
    dump_part(out, file, 2, 2, "header bytes, not examined");
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        const std::size_t at = DIRECTORY_OFFSET + DIRECTORY_ENTRY_SIZE * (slot - 1);
        Line line = begin_part(out, file, at, DIRECTORY_ENTRY_SIZE);
        put_slot_name(line, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0) {
            put_text(line, ": empty");
        } else {
            put_text(line, ": title ");
            put_bytes_count(line, entry.titleLength);
            put_text(line, ", body ");
            put_bytes_count(line, entry.bodyLength);
        }
        end_part(out, line, file, at, DIRECTORY_ENTRY_SIZE);
    }
    std::size_t pos = DATA_OFFSET;
    Modifier modifier = MODIFIER_NONE;
    for (std::size_t slot = 1; slot <= MACRO_SLOT_COUNT; ++slot) {
        const DirectoryEntry entry = read_entry(file, slot);
        if (entry.titleLength == 0 && entry.bodyLength == 0)
            continue;
        if (!has_bytes(file, pos, entry.titleLength + entry.bodyLength))
            return false;
        if (text_only_passed(out)) {
            // The listing is only checked from here on, and only an item past the end of the
            // file can fail it: the renderer passes over the rest as it would.
            pos += entry.titleLength;
            if (!render_body(file, pos, entry.bodyLength, out, modifier))
                return false;
            continue;
        }
        Line line = begin_part(out, file, pos, entry.titleLength);
        put_slot_name(line, slot);
        put_text(line, " title \"");
        put_shown(line, bytes_at(file, pos, entry.titleLength), entry.titleLength,
                  options.codePage);
        put_text(line, "\"");
        end_part(out, line, file, pos, entry.titleLength);
        pos += entry.titleLength;
        if (!dump_body(out, file, pos, entry.bodyLength, modifier, options.codePage))
            return false;
    }
    dump_end(out, pos, options.fileSize, options.moreFollows);
    return true;
}

}  // namespace

RenderResult dump_file(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                       const std::string& inputName, const RenderOptions& options)
{
    RenderOptions listing = options;
    listing.fileSize = fileSize;
    return make_file_text(bytes, size, inputName, listing, dump_slots, TEXT_AS_MADE);
}
