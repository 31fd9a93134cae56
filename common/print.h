// What a run prints: print_message and the block in which printed bytes gather.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

constexpr std::size_t PRINT_MESSAGE_LIMIT = 256;
constexpr std::size_t PRINT_BLOCK_SIZE = 64 * 1024;
constexpr std::size_t PRINT_ROOM_LIMIT = 256;  // the most print_room hands out at once

// Everything a run prints, in the order it arises. Without a stream it is all kept in kept;
// with one, each full block is written to it at once, so that a run that prints a great deal
// holds no more than one block. A write that fails is not retried and does not stop the run.
struct Printed {
    std::string kept;
    std::FILE* stream = nullptr;
    std::unique_ptr<char[]> block;  // made by the first print
    std::size_t used = 0;           // bytes of block not yet kept or written
};

// Hands the bytes of the block on: to the stream, or to kept.
void flush_printed(Printed& printed);

// Room for count bytes (at most PRINT_ROOM_LIMIT) at the end of the block; the caller writes
// them there and adds what it wrote to used.
inline char* print_room(Printed& printed, std::size_t count)
{
    if (printed.block == nullptr)
        printed.block.reset(new char[PRINT_BLOCK_SIZE]);
    else if (printed.used + count > PRINT_BLOCK_SIZE)
        flush_printed(printed);
    return printed.block.get() + printed.used;
}

// Bytes of any length, as they are.
void print_bytes(Printed& printed, const char* bytes, std::size_t count);

// The characters of a NUL-terminated text, stopping at the NUL or after 256 characters.
// Adds no line end.
void print_message(Printed& printed, const char* text);

// Everything printed so far, for a run kept in memory: flushes the block into kept.
const std::string& printed_text(Printed& printed);
