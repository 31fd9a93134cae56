// Long string literals decoded once, outside the JSON parser.
#include "long_strings.h"

#include <cstdint>

#include "code_page.h"

namespace {

// A marker: a NUL, '#' and the index of the text, which no document's text of this length
// holds; written as a JSON literal.
constexpr char MARKER_START[] = "\\u0000#";

bool hex_value(char c, std::uint32_t& value)
{
    if (c >= '0' && c <= '9')
        value = value * 16 + static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = value * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = value * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
    else
        return false;
    return true;
}

// The code unit of a "\uXXXX" escape at pos.
bool unit_at(const std::string& body, std::size_t pos, std::uint32_t& unit)
{
    if (pos + 6 > body.size() || body[pos] != '\\' || body[pos + 1] != 'u')
        return false;
    unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!hex_value(body[i], unit))
            return false;
    return true;
}

// Decodes the literal whose opening quote is at open into text; end is its closing quote.
// False when it is not well-formed.
bool decode_literal(const std::string& body, std::size_t open, std::size_t end, std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(body.data());
    text.clear();
    text.reserve(end - open);
    std::size_t pos = open + 1;
    while (pos < end) {
        const unsigned char c = bytes[pos];
        if (c >= 0x20 && c < 0x80 && c != '\\') {
            std::size_t run = pos + 1;
            while (run < end && bytes[run] >= 0x20 && bytes[run] < 0x80 && bytes[run] != '\\')
                ++run;
            text.append(body, pos, run - pos);
            pos = run;
        } else if (c >= 0x80) {
            std::uint32_t codePoint = 0;
            const std::size_t used = decode_utf8(bytes + pos, end - pos, codePoint);
            if (used == 0)
                return false;
            text.append(body, pos, used);
            pos += used;
        } else if (c < 0x20) {
            return false;
        } else {
            const char escaped = pos + 1 < end ? body[pos + 1] : '\0';
            static const char NAMES[] = "\"\\/bfnrt";
            static const char MEANS[] = "\"\\/\b\f\n\r\t";
            bool simple = false;
            for (std::size_t i = 0; NAMES[i] != '\0'; ++i)
                if (escaped == NAMES[i]) {
                    text += MEANS[i];
                    simple = true;
                }
            if (simple) {
                pos += 2;
                continue;
            }
            std::uint32_t unit = 0;
            if (!unit_at(body, pos, unit) || pos + 6 > end)
                return false;
            pos += 6;
            std::uint32_t low = 0;
            if (unit >= 0xD800 && unit <= 0xDBFF && pos + 6 <= end && unit_at(body, pos, low) &&
                low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                pos += 6;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                unit = 0xFFFD;  // half a pair
            }
            append_utf8(text, unit);
        }
    }
    return true;
}

}  // namespace

void take_long_strings(std::string& body, TakenStrings& taken)
{
    std::string out;
    std::size_t copied = 0;  // body up to here is in out
    std::size_t pos = 0;
    while (pos < body.size()) {
        if (body[pos] != '"') {
            ++pos;
            continue;
        }
        // A literal: to the next quote that no backslash escapes.
        std::size_t end = pos + 1;
        while (end < body.size() && body[end] != '"')
            end += body[end] == '\\' ? 2 : 1;
        if (end >= body.size())
            break;
        std::string text;
        if (end - pos - 1 > LONG_STRING && decode_literal(body, pos, end, text)) {
            if (out.empty())
                out.reserve(body.size() / 16 + 64);
            out.append(body, copied, pos - copied);
            out += '"';
            out += MARKER_START;
            out += std::to_string(taken.texts.size());
            out += '"';
            taken.texts.push_back(std::move(text));
            copied = end + 1;
        }
        pos = end + 1;
    }
    if (taken.texts.empty())
        return;
    out.append(body, copied, std::string::npos);
    body.swap(out);
}

std::string take_string(std::string& value, TakenStrings& taken)
{
    if (!taken.texts.empty() && value.size() > 2 && value[0] == '\0' && value[1] == '#') {
        std::size_t index = 0;
        std::size_t pos = 2;
        while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9')
            index = index * 10 + static_cast<std::size_t>(value[pos++] - '0');
        if (pos == value.size() && index < taken.texts.size())
            return std::move(taken.texts[index]);
    }
    return std::move(value);
}
