// glibc's iconv: single characters both ways, and whole texts at once.
#include "iconv_text.h"

#ifdef TEST_HAS_ICONV

#include <stdexcept>
#include <vector>

Decoded iconv_decode(const Iconv& from, const unsigned char* bytes, std::size_t size)
{
    char in[2];
    for (std::size_t i = 0; i < size && i < sizeof in; ++i)
        in[i] = static_cast<char>(bytes[i]);
    // Room for one UTF-32 unit stops iconv after the first character.
    unsigned char out[4];
    char* inPos = in;
    std::size_t inLeft = size < sizeof in ? size : sizeof in;
    const std::size_t given = inLeft;
    char* outPos = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    iconv(from.cd, nullptr, nullptr, nullptr, nullptr);
    iconv(from.cd, &inPos, &inLeft, &outPos, &outLeft);
    if (outLeft != 0)
        return {0, 0};
    return {given - inLeft, static_cast<std::uint32_t>(out[0]) | (out[1] << 8) | (out[2] << 16) |
                                (static_cast<std::uint32_t>(out[3]) << 24)};
}

std::string iconv_encode(const Iconv& to, std::uint32_t codePoint)
{
    char in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = static_cast<char>((codePoint >> (8 * i)) & 0xFF);
    char out[8];
    char* inPos = in;
    std::size_t inLeft = sizeof in;
    char* outPos = out;
    std::size_t outLeft = sizeof out;
    iconv(to.cd, nullptr, nullptr, nullptr, nullptr);
    iconv(to.cd, &inPos, &inLeft, &outPos, &outLeft);
    return std::string(out, sizeof out - outLeft);
}

IconvResult iconv_text(const char* to, const char* from, const std::string& text)
{
    const Iconv conversion(to, from);
    if (conversion.cd == ICONV_FAILED)
        throw std::runtime_error(std::string("iconv has no conversion from ") + from + " to " + to);
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(4 * text.size() + 16);  // no character grows more than fourfold
    char* inPos = in.data();
    std::size_t inLeft = in.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    IconvResult result;
    result.ok =
        iconv(conversion.cd, &inPos, &inLeft, &outPos, &outLeft) != static_cast<std::size_t>(-1);
    if (result.ok)
        result.text.assign(out.data(), out.size() - outLeft);
    else
        result.stoppedAt = static_cast<std::size_t>(inPos - in.data());
    return result;
}

#endif  // TEST_HAS_ICONV
