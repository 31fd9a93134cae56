// Reading an input whole: a stream of unknown length (a pipe, a terminal) grows one block as
// bytes arrive, a regular file is read straight into place and may have grown since its size
// was taken, and a limit keeps only the first bytes and says whether more followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "file_io.h"

namespace {

struct ReadCase {
    std::size_t length;  // bytes in the stream
    std::size_t limit;   // bytes kept at most
    bool regular;        // read as a regular file of knownSize bytes
    std::size_t knownSize;
};

// A stream of length bytes, each telling its place apart from its neighbours.
std::FILE* stream_of(std::size_t length, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < length; ++i)
        bytes += static_cast<char>((i * 7 + i / 251) & 0xFF);
    std::FILE* f = std::tmpfile();
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    return f;
}

TEST(ReadInput, EveryLengthAroundTheBlockGrowthAndTheLimit)
{
    constexpr std::size_t ALL = SIZE_MAX;
    // clang-format off
    const ReadCase cases[] = {
        {0, ALL, false, 0},         {1, ALL, false, 0},         {65535, ALL, false, 0},
        {65536, ALL, false, 0},     {65537, ALL, false, 0},     {131073, ALL, false, 0},
        {300001, ALL, false, 0},    {300001, 65536, false, 0},  {65536, 65536, false, 0},
        {65537, 65536, false, 0},   {10, 3, false, 0},          {0, 0, false, 0},
        {5, 0, false, 0},           {1000, ALL, true, 1000},    {200000, ALL, true, 1000},
        {200000, 5000, true, 1000}, {1000, 999, true, 1000},    {1000, 1000, true, 1000},
    };
    // clang-format on
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, limit " + std::to_string(c.limit) +
                     (c.regular ? ", regular of " + std::to_string(c.knownSize) : ""));
        std::string bytes;
        InputFile in;
        in.stream = stream_of(c.length, bytes);
        ASSERT_NE(in.stream, nullptr);
        in.regular = c.regular;
        in.size = c.knownSize;
        ByteBuffer read;
        bool more = false;
        ASSERT_TRUE(read_input(in, c.limit, read, more));
        const std::size_t kept = c.length < c.limit ? c.length : c.limit;
        ASSERT_EQ(read.size, kept);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data()), read.size),
                  bytes.substr(0, kept));
        EXPECT_EQ(more, c.length > c.limit);
        std::fclose(in.stream);
    }
}

}  // namespace
