// The loaded system macro file: the header test, the directory, and the checked reads that
// every other read of the file goes through, so that nothing is read past its end.
#pragma once

#include <cstddef>

#include "macro_file.h"

// No file can make the renderer read further than this: the header and directory, ten
// titles and bodies of the largest lengths a directory entry can give, and what the last item
// of each body can reach past its end (a chain record that starts on the body's last byte
// takes 43 bytes more; the Alt-tap look-ahead 2). The rest of a longer file is never read.
constexpr std::size_t LONGEST_TITLE_ENTRY = 0xFF;
constexpr std::size_t LONGEST_BODY_ENTRY = 0xFFFF;
constexpr std::size_t LONGEST_ITEM_OVERRUN = 43;
constexpr std::size_t LOAD_LIMIT =
    DATA_OFFSET +
    MACRO_SLOT_COUNT * (LONGEST_TITLE_ENTRY + LONGEST_BODY_ENTRY + LONGEST_ITEM_OVERRUN);

// The input file as loaded; size is the number of bytes there.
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

// The count bytes at pos, without moving; nullptr when they run past the end of the file.
inline const unsigned char* bytes_at(const FileImage& file, std::size_t pos, std::size_t count)
{
    return has_bytes(file, pos, count) ? file.bytes + pos : nullptr;
}

// The count bytes at pos, moving pos past them; nullptr (pos unchanged) when they run past
// the end of the file.
inline const unsigned char* take_bytes(const FileImage& file, std::size_t& pos, std::size_t count)
{
    if (!has_bytes(file, pos, count))
        return nullptr;
    const unsigned char* at = file.bytes + pos;
    pos += count;
    return at;
}

// The end of a run of pairs from pos: a pair may start at any place before it, each lying in
// the file and starting before end, at most limit bytes on from pos. At most pos when no pair
// can start at pos. A loop over the run reads nothing else.
inline std::size_t run_end(const FileImage& file, std::size_t pos, std::size_t end,
                           std::size_t limit)
{
    std::size_t stop = file.size > 0 ? file.size - 1 : 0;  // a pair there ends at the last byte
    if (end < stop)
        stop = end;
    if (stop <= pos)
        return stop;
    return stop - pos > limit ? pos + limit : stop;
}
