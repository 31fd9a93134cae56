// Handing the generated text on, block by block.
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
    bytes += out.block;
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

void put(TextOut& out, const std::string& text)
{
    if (out.stream != nullptr) {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.stream) != text.size())
            out.writeFailed = true;
        return;
    }
    if (out.overLimit)
        return;
    if (out.kept.size() + text.size() > out.keepLimit) {
        out.overLimit = true;
        out.kept = std::string();
        return;
    }
    out.kept += text;
}

}  // namespace

void hand_on_text(TextOut& out, bool last)
{
    if (out.codePage == nullptr) {
        put(out, out.block);
    } else {
        std::string converted;
        convert_block(out, converted, last);
        put(out, converted);
    }
    out.block.clear();
}
