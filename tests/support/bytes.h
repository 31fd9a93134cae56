// Byte strings in the tests: hexadecimal text, literals holding NUL, repeats, and where two differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Empty when equal; otherwise the first differing offset and a hex dump around it.
std::string describe_difference(const std::string& expected, const std::string& actual);

// Bytes from hexadecimal text such as "53 4D 0B 0E"; spaces and line ends are ignored.
std::string hex_bytes(const std::string& hex);

// The other way: bytes as hexadecimal text such as "53 4D 0B 0E".
std::string hex_text(const unsigned char* bytes, std::size_t size);
std::string hex_text(const std::string& bytes);

// A literal with NUL bytes inside, all of it.
template <std::size_t N>
std::string with_nul(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// s written n times over.
std::string repeat(const std::string& s, std::size_t n);

// The bytes of a file held as unsigned char, as a string, and back.
std::string as_string(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> as_bytes(const std::string& bytes);
