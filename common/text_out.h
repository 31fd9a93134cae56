// The one block writer of both programs, for what a run prints (kastrel's reports, as Printed)
// and the text the renderer makes: bytes gathered in blocks, each block turned from the
// palmtop's code page into UTF-8 when one is given, then kept whole, written to a stream, or
// only checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "code_page.h"

constexpr std::size_t TEXT_BLOCK_SIZE = 64 * 1024;
constexpr std::size_t TEXT_ROOM_LIMIT = 256;  // the most text_room hands out at once

// With a code page: each byte's own character in UTF-8 (length 0 for a byte that is none on
// its own), and whether every byte is one, so that no text can hold a byte without one.
struct ByteForms {
    unsigned char length[256];
    char form[256][UTF8_FORM_LONGEST];
    bool everyByteIsCharacter;
};

// The forms of every byte of the code page.
void find_byte_forms(const CodePage& codePage, ByteForms& forms);

struct TextOut {
    std::unique_ptr<char[]> block;     // bytes made since the last hand-on
    std::size_t used = 0;              // of block
    std::string kept;                  // the text, when there is no stream
    std::FILE* stream = nullptr;       // set: each block is written and flushed here
    std::size_t keepLimit = SIZE_MAX;  // past this the text is only checked, not kept
    bool overLimit = false;            // kept reached keepLimit and was given up
    bool writeFailed = false;
    const CodePage* codePage = nullptr;  // set: the text is converted to UTF-8
    // A double-byte lead at the end of a block waits for the first byte of the next.
    bool leadHeld = false;
    unsigned char lead = 0;
    // The first byte that has no character in the code page.
    bool badByteFound = false;
    // Set: a text that holds such a byte is never used (the run refuses it), so once one is
    // found the rest is only checked; otherwise the byte is left out and the text goes on.
    bool refusedAtBadByte = false;
    unsigned char badByte = 0;
    // Made at the first hand-on with a code page: the forms, and room for a block in UTF-8.
    std::unique_ptr<ByteForms> forms;
    std::unique_ptr<char[]> converted;
};

// True when a byte without a character has been found in a text refused for it: the rest is
// not needed, wherever it was going.
inline bool text_refused(const TextOut& out)
{
    return out.refusedAtBadByte && out.badByteFound;
}

// True when the text from here on is neither kept nor written: it is only checked for bytes
// without a character.
inline bool text_only_checked(const TextOut& out)
{
    return (out.stream == nullptr && out.overLimit) || text_refused(out);
}

// True when the text from here on is only checked and no byte of it can lack a character, or
// the first that lacks one has been found in a text refused for it: there is nothing left to
// find in it.
inline bool text_only_passed(const TextOut& out)
{
    return text_only_checked(out) && (out.codePage == nullptr || out.badByteFound ||
                                      (out.forms != nullptr && out.forms->everyByteIsCharacter));
}

// From the start, the text is only checked, not kept (one known to be longer than keepLimit).
void check_text_only(TextOut& out);

// Where the text is only checked and a byte may lack a character: the bytes that follow are
// checked one at a time (text_check.h), without a block, once the block has been handed on.
void begin_byte_check(TextOut& out);

// Hands the block on: converted, then kept, written or dropped. With last, a lead byte still
// held has no trail and counts as a byte without a character.
void hand_on_text(TextOut& out, bool last);

// Room for count bytes (at most TEXT_ROOM_LIMIT) at the end of the block; the caller writes
// them there and adds what it wrote to used.
inline char* text_room(TextOut& out, std::size_t count)
{
    if (out.block == nullptr)
        out.block.reset(new char[TEXT_BLOCK_SIZE]);
    else if (out.used + count > TEXT_BLOCK_SIZE)
        hand_on_text(out, false);
    return out.block.get() + out.used;
}

// Bytes of any length.
void append_bytes(TextOut& out, const char* bytes, std::size_t count);

// The whole text of a run kept in memory: hands the last block on and gives back kept.
const std::string& finish_text(TextOut& out);
