// glibc's iconv over a whole text at once.
#include "iconv_text.h"

#ifdef TEST_HAS_ICONV

#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

// Converts a whole string with a single iconv call and returns either the converted bytes or the
// offset where the call stopped. A conversion that cannot be opened throws instead.
IconvResult iconv_text(const char* to, const char* from, const std::string& text)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        throw std::runtime_error(std::string("iconv has no conversion from ") + from + " to " + to);
    // iconv takes a pointer to non-const char, so it works on a copy and the caller's string stays
    // const.
    std::vector<char> in(text.begin(), text.end());
    std::vector<char> out(4 * text.size() + 16);  // no character grows more than fourfold
    char* inPos = in.data();
    std::size_t inLeft = in.size();
    char* outPos = out.data();
    std::size_t outLeft = out.size();
    IconvResult result;
    result.ok = iconv(cd, &inPos, &inLeft, &outPos, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    // outLeft counts the unused bytes: with 3 input bytes the buffer has 28, and 25 left means 3
    // written.
    if (result.ok)
        result.text.assign(out.data(), out.size() - outLeft);
    else
        result.stoppedAt = static_cast<std::size_t>(inPos - in.data());
    return result;
}

#endif  // TEST_HAS_ICONV
