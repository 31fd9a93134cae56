// Hexadecimal text, repeats and the hex dump around the first difference of two byte strings.
#include "bytes.h"

#include <cstdio>
#include <sstream>

std::string hex_text(const unsigned char* bytes, std::size_t size)
{
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(cell, sizeof cell, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        text += cell;
    }
    return text;
}

std::string hex_text(const std::string& bytes)
{
    return hex_text(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

namespace {

// The bytes from `from` on, at most count, each followed by a space.
std::string hex_dump(const std::string& bytes, std::size_t from, std::size_t count)
{
    const std::string part = from < bytes.size() ? bytes.substr(from, count) : std::string();
    return part.empty() ? part : hex_text(part) + " ";
}

}  // namespace

std::string describe_difference(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return "";
    std::size_t at = 0;
    // When one string is a prefix of the other, this stops at the shorter length: "ab" against
    // "abc" gives 2.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Up to eight matching bytes lead the row: offset 20 dumps from 12, offset 3 from 0, as the
    // unsigned subtraction would wrap.
    std::size_t from = at >= 8 ? at - 8 : 0;
    std::ostringstream out;
    out << "first difference at offset " << at << " (expected " << expected.size() << " bytes, got "
        << actual.size() << ")\n"
        << "  expected from " << from << ": " << hex_dump(expected, from, 24) << "\n"
        << "  actual   from " << from << ": " << hex_dump(actual, from, 24);
    return out.str();
}

std::string hex_bytes(const std::string& hex)
{
    std::string bytes;
    // Holds the first digit of a pair, or -1 when none waits; skipped characters leave it alone,
    // so "5 3" still gives 0x53.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::string repeat(const std::string& s, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string as_string(const std::vector<unsigned char>& bytes)
{
    // Copying by range keeps NUL bytes, where a C string would end at the first.
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> as_bytes(const std::string& bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}
