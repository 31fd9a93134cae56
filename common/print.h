// What a run prints: print_message, and the block in which printed bytes gather, which is the
// block writer of text_out.h under the names the printing steps use.
#pragma once

#include <cstddef>
#include <string>

#include "text_out.h"

constexpr std::size_t PRINT_MESSAGE_LIMIT = 256;
constexpr std::size_t PRINT_BLOCK_SIZE = TEXT_BLOCK_SIZE;
constexpr std::size_t PRINT_ROOM_LIMIT = TEXT_ROOM_LIMIT;  // the most print_room hands out at once

// Everything a run prints, in the order it arises, through the block writer of text_out.h.
// Without a stream it is all kept in kept; with one, each full block is written to it at once,
// so that a run that prints a great deal holds no more than one block. A write that fails is
// not retried and does not stop the run.
using Printed = TextOut;

// Hands the bytes of the block on: to the stream, or to kept.
inline void flush_printed(Printed& printed)
{
    hand_on_text(printed, false);
}

// Room for count bytes (at most PRINT_ROOM_LIMIT) at the end of the block; the caller writes
// them there and adds what it wrote to used.
inline char* print_room(Printed& printed, std::size_t count)
{
    return text_room(printed, count);
}

// Bytes of any length, as they are.
inline void print_bytes(Printed& printed, const char* bytes, std::size_t count)
{
    append_bytes(printed, bytes, count);
}

// The characters of a NUL-terminated text, stopping at the NUL or after 256 characters.
// Adds no line end.
void print_message(Printed& printed, const char* text);

// Everything printed so far, for a run kept in memory: flushes the block into kept.
inline const std::string& printed_text(Printed& printed)
{
    return finish_text(printed);
}
