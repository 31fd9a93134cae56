// Eight bytes at a time: tests on every byte of a 64-bit word, for the scans of the pre-pass
// and the key tokens of the translation. Only machines that keep the least significant byte
// of a word first in memory use them; elsewhere the byte-by-byte paths run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint64_t WORD_ONES = 0x0101010101010101u;
constexpr std::uint64_t WORD_HIGHS = 0x8080808080808080u;

inline bool least_significant_first()
{
    const std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

inline std::uint64_t load_word(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The high bit of bytes of the word that are below n (n at most 0x80), or equal to b. The mark
// of the first such byte in memory order is always set and right; later marks may be wrong.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char n)
{
    return (word - WORD_ONES * n) & ~word & WORD_HIGHS;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char b)
{
    return bytes_below(word ^ (WORD_ONES * b), 1);
}

// The high bit of exactly the bytes of the word that are 0: no mark is wrong.
constexpr std::uint64_t zero_bytes(std::uint64_t word)
{
    const std::uint64_t low = ~WORD_HIGHS;
    return ~(((word & low) + low) | word | low);
}

// Where the first marked byte stands in memory, 0 to 7; marks must not be 0.
inline std::size_t first_marked(std::uint64_t marks)
{
    // Divided as unsigned: the count is never negative, and the quotient needs no widening
    // of its sign.
    return static_cast<unsigned>(__builtin_ctzll(marks)) / 8u;
}

// The word with the letters a to z raised to A to Z, every other byte as it is. Each byte is
// tested on its own: the sums stay inside their bytes.
constexpr std::uint64_t raise_letters(std::uint64_t word)
{
    const std::uint64_t low7 = word & ~WORD_HIGHS;
    const std::uint64_t fromA = low7 + WORD_ONES * (0x80 - 'a');      // high bit: at least 'a'
    const std::uint64_t pastZ = low7 + WORD_ONES * (0x80 - 'z' - 1);  // high bit: past 'z'
    const std::uint64_t letters = fromA & ~pastZ & ~word & WORD_HIGHS;
    return word ^ (letters >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// The first count bytes of the word in memory order (count 0 to 8), the others zero.
constexpr std::uint64_t first_bytes(std::uint64_t word, std::size_t count)
{
    return count >= 8 ? word : word & ((std::uint64_t(1) << (8 * count)) - 1);
}

// A word whose first count bytes in memory order are 0xFF and the others zero.
constexpr std::uint64_t byte_mask(std::size_t count)
{
    return first_bytes(~std::uint64_t(0), count);
}

// How many of the n bytes at bytes, from the first on, are below 0x80 (ASCII): blocks of
// ASCII_BLOCK bytes as words or-ed together (in any byte order), then words, then the last
// word (reaching back over bytes already seen), then bytes.
constexpr std::size_t ASCII_BLOCK = 128;
inline std::size_t ascii_run(const unsigned char* bytes, std::size_t n)
{
    std::size_t i = 0;
    while (n - i >= ASCII_BLOCK) {
        std::uint64_t any = 0;
        for (std::size_t j = 0; j < ASCII_BLOCK; j += 8)
            any |= load_word(bytes + i + j);
        if ((any & WORD_HIGHS) != 0)
            break;
        i += ASCII_BLOCK;
    }
    while (n - i >= 8 && (load_word(bytes + i) & WORD_HIGHS) == 0)
        i += 8;
    if (i < n && n >= 8 && n - i < 8 && (load_word(bytes + n - 8) & WORD_HIGHS) == 0)
        return n;
    while (i < n && bytes[i] < 0x80)
        ++i;
    return i;
}

// Whether any of the n bytes at bytes has its high bit set: a text shorter than a block of
// ascii_run as words or-ed together (in any byte order), the first and the last one (which
// reaches back over bytes already seen) first, the others until one has a high bit; a longer
// one by ascii_run.
inline bool any_high_bit(const unsigned char* bytes, std::size_t n)
{
    if (n >= ASCII_BLOCK)
        return ascii_run(bytes, n) != n;
    if (n < 8) {
        unsigned char any = 0;
        for (std::size_t i = 0; i < n; ++i)
            any |= bytes[i];
        return (any & 0x80) != 0;
    }
    std::uint64_t any = load_word(bytes) | load_word(bytes + n - 8);
    for (std::size_t i = 8; i + 8 < n && (any & WORD_HIGHS) == 0; i += 8)
        any |= load_word(bytes + i);
    return (any & WORD_HIGHS) != 0;
}
