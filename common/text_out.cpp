// Handing the text on, block by block.
#include "text_out.h"

#include <cstdint>

namespace {

// The block in UTF-8; a byte without a character is noted (the first one only) and left out.
void convert_block(TextOut& out, std::string& converted, bool last)
{
    const CodePage& codePage = *out.codePage;
    std::string bytes;
    if (out.leadHeld) {
        bytes.push_back(static_cast<char>(out.lead));
        out.leadHeld = false;
    }
    if (out.used > 0)
        bytes.append(out.block.get(), out.used);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    converted.reserve(size + size / 2);
    std::size_t pos = 0;
    while (pos < size) {
        std::uint32_t codePoint = 0;
        std::size_t used = decode_code_page(codePage, text + pos, size - pos, codePoint);
        if (used == 0 && !last && pos + 1 == size) {
            out.leadHeld = true;  // perhaps the first half of a pair that the next block ends
            out.lead = text[pos];
            break;
        }
        if (used == 0) {
            if (!out.badByteFound) {
                out.badByteFound = true;
                out.badByte = text[pos];
            }
            ++pos;
            continue;
        }
        append_utf8(converted, codePoint);
        pos += used;
    }
}

void put(TextOut& out, const char* text, std::size_t size)
{
    if (size == 0)
        return;
    if (out.stream != nullptr) {
        // Each block comes out when it is full, as what the run prints arises; a reader that
        // has gone away does not stop the run, the failure is only noted.
        if (std::fwrite(text, 1, size, out.stream) != size || std::fflush(out.stream) != 0)
            out.writeFailed = true;
        return;
    }
    if (out.overLimit)
        return;
    if (out.kept.size() + size > out.keepLimit) {
        out.overLimit = true;
        out.kept = std::string();
        return;
    }
    out.kept.append(text, size);
}

}  // namespace

void hand_on_text(TextOut& out, bool last)
{
    if (out.codePage != nullptr) {
        std::string converted;
        convert_block(out, converted, last);
        put(out, converted.data(), converted.size());
    } else if (out.used > 0) {
        put(out, out.block.get(), out.used);
    }
    out.used = 0;
}

void append_bytes(TextOut& out, const char* bytes, std::size_t count)
{
    while (count > 0) {
        std::size_t piece = count < TEXT_ROOM_LIMIT ? count : TEXT_ROOM_LIMIT;
        std::memcpy(text_room(out, piece), bytes, piece);
        out.used += piece;
        bytes += piece;
        count -= piece;
    }
}

const std::string& finish_text(TextOut& out)
{
    hand_on_text(out, true);
    return out.kept;
}
