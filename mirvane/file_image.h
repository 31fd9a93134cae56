// The loaded system macro file: the header test, the directory, and the checked reads that
// every other read of the file goes through, so that nothing is read past its end.
#pragma once

#include <cstddef>
#include <string>

#include "macro_file.h"

// The whole input file as read; size is the number of bytes that exist.
struct FileImage {
    const unsigned char* bytes;
    std::size_t size;
};

enum LoadStatus {
    LOAD_OK,
    LOAD_NOT_MACRO_FILE,  // shorter than 2 bytes, or the signature is not 'S' 'M'
    LOAD_TRUNCATED,       // signature right, header and directory incomplete
};

// One directory entry: the lengths of a slot's title and body.
struct DirectoryEntry {
    std::size_t titleLength;
    std::size_t bodyLength;
};

// The signature test, then the 34 bytes of header and directory. Bytes 2 and 3 are not examined.
LoadStatus check_header(const FileImage& file);

// The entry of slot 1 to 10; only after check_header gave LOAD_OK.
DirectoryEntry read_entry(const FileImage& file, std::size_t slot);

// True when count bytes from pos lie inside the file.
inline bool has_bytes(const FileImage& file, std::size_t pos, std::size_t count)
{
    return pos <= file.size && count <= file.size - pos;
}

// The byte at pos, without moving; false when pos is at or past the end.
inline bool peek_byte(const FileImage& file, std::size_t pos, unsigned char& byte)
{
    if (pos >= file.size)
        return false;
    byte = file.bytes[pos];
    return true;
}

// The two bytes at pos, moving pos past them; false (pos unchanged) when one is missing.
inline bool take_pair(const FileImage& file, std::size_t& pos, unsigned char& first,
                      unsigned char& second)
{
    if (!has_bytes(file, pos, 2))
        return false;
    first = file.bytes[pos];
    second = file.bytes[pos + 1];
    pos += 2;
    return true;
}

// Appends count bytes from pos to text unchanged, moving pos past them; false when they run
// past the end of the file (nothing appended).
inline bool copy_bytes(const FileImage& file, std::size_t& pos, std::size_t count,
                       std::string& text)
{
    if (!has_bytes(file, pos, count))
        return false;
    text.append(reinterpret_cast<const char*>(file.bytes) + pos, count);
    pos += count;
    return true;
}
