// Whole texts converted by glibc's iconv, where the tests run on it, to compare the programs'
// own code-page conversions with.
#pragma once

#include <cstddef>
#include <string>

#if defined(__linux__) && defined(__GLIBC__)
#define TEST_HAS_ICONV 1

struct IconvResult {
    bool ok = false;
    std::string text;           // the converted text when ok
    std::size_t stoppedAt = 0;  // otherwise: the first input byte iconv could not convert
};

// text converted from the encoding `from` to `to` (iconv's names, such as "UTF-8" or "CP932").
IconvResult iconv_text(const char* to, const char* from, const std::string& text);
#endif
