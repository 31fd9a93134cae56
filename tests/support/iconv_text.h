// glibc's iconv, where the tests run on it, to compare the programs' own code-page
// conversions with: one descriptor open for the length of a test, single characters both ways,
// and whole texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#define TEST_HAS_ICONV 1

#include <iconv.h>

inline const iconv_t ICONV_FAILED = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// One glibc iconv descriptor (iconv's names, such as "UTF-8" or "CP932"), open for the length
// of a test; cd is ICONV_FAILED when iconv has no such conversion.
struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (cd != ICONV_FAILED)
            iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
};

struct Decoded {
    std::size_t length;  // 0: no character
    std::uint32_t codePoint;
};

// The first character iconv makes of bytes[0..size) (size at most 2) through a descriptor to
// UTF-32LE: its length in bytes and its value.
Decoded iconv_decode(const Iconv& from, const unsigned char* bytes, std::size_t size);

// The bytes iconv writes for codePoint through a descriptor from UTF-32LE; none when it
// refuses it. (glibc also drops the tag characters U+E0000..U+E007F without an error: it
// writes nothing for them either.)
std::string iconv_encode(const Iconv& to, std::uint32_t codePoint);

struct IconvResult {
    bool ok = false;
    std::string text;           // the converted text when ok
    std::size_t stoppedAt = 0;  // otherwise: the first input byte iconv could not convert
};

// text converted from the encoding `from` to `to`.
IconvResult iconv_text(const char* to, const char* from, const std::string& text);
#endif
