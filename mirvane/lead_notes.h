// The macros whose text cannot carry a typed double-byte first byte back to kastrel.
#pragma once

#include <cstddef>
#include <vector>

#include "file_image.h"

// True for the bytes that begin a double-byte character when no code page is given:
// 0x80-0x9F and 0xE0-0xFE.
constexpr bool is_double_byte_first(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE);
}

// The keys (1 to 10), in order, of the macros that hold a typed double-byte first byte whose
// next written byte is none kastrel would take as its second byte: a '{' of a key name, a
// '}', a control byte, a byte kastrel has no row for (0xF0 to 0xF2), or the end of the macro
// when another macro's header follows (at the end of the text the byte is typed alone).
// kastrel reads such a text as other keystrokes than the file holds. A byte that kastrel
// takes as the second of a pair begins nothing. For a file whose header fits.
std::vector<std::size_t> keys_losing_first_bytes(const FileImage& file);

// The same walked item by item through the item reader (the reference), and over runs of
// pairs as the renderer's fast loop takes them; keys_losing_first_bytes is the fast one, or
// in a build of the reference paths only the reference. Both give the same keys.
std::vector<std::size_t> keys_losing_first_bytes_reference(const FileImage& file);
std::vector<std::size_t> keys_losing_first_bytes_fast(const FileImage& file);
