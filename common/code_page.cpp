// Lookups in the code-page tables, and UTF-8 decoding and encoding by hand.
#include "code_page.h"

#include "code_page_layout.h"

// Converts one character at a time between bytes and code points, by table for a code page and by
// bit arithmetic for UTF-8. A caller picks a page by its number and passes it to the table
// lookups, while the UTF-8 functions need none. The decoders and encode_code_page return a byte
// count, and 0 means that nothing was converted, so a loop that advances by the result has to deal
// with 0 itself.
const CodePage* find_code_page(const std::string& value)
{
    if (value == "437")
        return &code_page_437;
    if (value == "850")
        return &code_page_850;
    if (value == "932")
        return &code_page_932;
    return nullptr;
}

int code_page_number(const CodePage& cp)
{
    return cp.number;
}

bool has_double_byte_characters(const CodePage& cp)
{
    return cp.leadRow != nullptr;
}

std::size_t decode_code_page(const CodePage& cp, const unsigned char* text, std::size_t size,
                             std::uint32_t& codePoint)
{
    return decode_in_page(cp, text, size, codePoint);
}

std::size_t encode_code_page(const CodePage& cp, std::uint32_t codePoint, unsigned char out[2])
{
    const std::uint16_t bytes = code_page_bytes(cp, codePoint);
    if (bytes == NO_BYTES)
        return 0;
    if (bytes < 0x100) {
        out[0] = static_cast<unsigned char>(bytes);
        return 1;
    }
    out[0] = static_cast<unsigned char>(bytes >> 8);
    out[1] = static_cast<unsigned char>(bytes & 0xFF);
    return 2;
}

// UTF-8 as it is well formed: the lead byte gives the length and the first bits, every other
// byte is 10xxxxxx, and the value is the shortest form's, outside the surrogates and at most
// U+10FFFF. Lead bytes 0xC0, 0xC1 and 0xF5..0xFF can only begin forms that fail those rules.
std::size_t decode_utf8(const unsigned char* text, std::size_t size, std::uint32_t& codePoint)
{
    if (size == 0)
        return 0;
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    std::uint32_t value;
    std::uint32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        // E2 82 AC goes from 0x2 to 0x82 to 0x20AC, six bits a step.
        value = (value << 6) | (text[i] & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 80 80 gives 0, below 0x800; ED A0 80 gives
    // 0xD800; F4 90 80 80 gives 0x110000.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

void append_utf8(std::string& out, std::uint32_t codePoint)
{
    char form[UTF8_FORM_LONGEST];
    out.append(form, utf8_form(codePoint, form));
}
