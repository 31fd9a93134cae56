// The tests on the bytes of a 64-bit word against the same tests made one byte at a time: for
// every byte value at every place in a word, among neighbours that are marked and that are not;
// the ASCII run of a text of any length.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "word_scan.h"

namespace {

// The word whose bytes in memory order are bytes[0..8).
std::uint64_t word_of(const unsigned char bytes[8])
{
    return load_word(bytes);
}

// Where the first byte that `marked` says is marked stands, or 8 for none.
template <typename Test>
std::size_t first_by_bytes(const unsigned char bytes[8], Test marked)
{
    for (std::size_t i = 0; i < 8; ++i)
        if (marked(bytes[i]))
            return i;
    return 8;
}

// Neighbours that fill the rest of the word: every kind of byte the scans meet.
const unsigned char NEIGHBOURS[] = {0x00, 0x01, 0x22, 0x23, 0x41, 0x61, 0x7A, 0x7B,
                                    0x7D, 0x7F, 0x80, 0xA0, 0xDF, 0xFB, 0xFF};

TEST(WordScan, FirstMarksAreTheFirstBytesBelowOrEqual)
{
    if (!least_significant_first())
        GTEST_SKIP() << "the word scans run only where the least significant byte comes first";
    int differences = 0;
    for (unsigned limit : {0x01u, 0x23u, 0x80u}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t place = 0; place < 8; ++place) {
                for (unsigned char before : NEIGHBOURS) {
                    for (unsigned char after : NEIGHBOURS) {
                        unsigned char bytes[8];
                        for (std::size_t i = 0; i < 8; ++i)
                            bytes[i] = i < place ? before : after;
                        bytes[place] = static_cast<unsigned char>(value);
                        const std::uint64_t word = word_of(bytes);
                        const std::size_t below =
                            first_by_bytes(bytes, [limit](unsigned char b) { return b < limit; });
                        const std::uint64_t marks =
                            bytes_below(word, static_cast<unsigned char>(limit));
                        const std::size_t got = marks == 0 ? 8 : first_marked(marks);
                        const std::size_t equal =
                            first_by_bytes(bytes, [value](unsigned char b) { return b == value; });
                        const std::uint64_t same =
                            bytes_equal(word, static_cast<unsigned char>(value));
                        const std::size_t gotEqual = same == 0 ? 8 : first_marked(same);
                        if ((got != below || gotEqual != equal) && ++differences <= 5)
                            ADD_FAILURE()
                                << "limit " << limit << ", value " << value << " at " << place
                                << ": first below " << got << " (bytes: " << below
                                << "), first equal " << gotEqual << " (bytes: " << equal << ")";
                    }
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(WordScan, RaisedLettersAndFirstBytesAsEachByteGives)
{
    int differences = 0;
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t place = 0; place < 8; ++place) {
            for (unsigned char other : NEIGHBOURS) {
                unsigned char bytes[8];
                std::memset(bytes, other, 8);
                bytes[place] = static_cast<unsigned char>(value);
                unsigned char raised[8];
                for (std::size_t i = 0; i < 8; ++i)
                    raised[i] = bytes[i] >= 'a' && bytes[i] <= 'z'
                                    ? static_cast<unsigned char>(bytes[i] - 'a' + 'A')
                                    : bytes[i];
                if (raise_letters(word_of(bytes)) != word_of(raised) && ++differences <= 5)
                    ADD_FAILURE() << "raise_letters: value " << value << " at " << place;
                for (std::size_t count = 0; count <= 8; ++count) {
                    unsigned char kept[8] = {};
                    std::memcpy(kept, bytes, count);
                    if (first_bytes(word_of(bytes), count) != word_of(kept) && ++differences <= 5)
                        ADD_FAILURE() << "first_bytes: " << count << " of value " << value;
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// The ASCII run before the first byte with its high bit set, in texts of every length up to
// past two of the scan's blocks, with that byte at every place (or none, and a second one a
// word after it), in a buffer of exactly the text's size, so that the sanitizer build sees any
// read past it.
TEST(WordScan, AsciiRunEndsAtTheFirstHighByteOfEveryLength)
{
    int differences = 0;
    std::vector<unsigned char> buffer;
    for (std::size_t n = 0; n <= 2 * ASCII_BLOCK + 20; ++n) {
        for (std::size_t high = 0; high <= n; ++high) {
            for (unsigned char value : {0x80, 0xC3, 0xFF}) {
                buffer.assign(n, 'a');
                if (high < n)
                    buffer[high] = value;
                if (high + 9 < n)
                    buffer[high + 9] = 0xFF;
                const std::size_t got = ascii_run(buffer.data(), n);
                if ((got != high || any_high_bit(buffer.data(), n) != (high < n)) &&
                    ++differences <= 5)
                    ADD_FAILURE() << "length " << n << ", high byte " << int(value) << " at "
                                  << high << ": ascii_run " << got;
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
