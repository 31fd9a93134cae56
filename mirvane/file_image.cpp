// The header test and the directory of a loaded system macro file.
#include "file_image.h"

LoadStatus check_header(const FileImage& file)
{
    if (file.size < 2 || file.bytes[0] != SIGNATURE_FIRST || file.bytes[1] != SIGNATURE_SECOND)
        return LOAD_NOT_MACRO_FILE;
    if (file.size < DATA_OFFSET)
        return LOAD_TRUNCATED;
    return LOAD_OK;
}

DirectoryEntry read_entry(const FileImage& file, std::size_t slot)
{
    const unsigned char* entry = file.bytes + DIRECTORY_OFFSET + DIRECTORY_ENTRY_SIZE * (slot - 1);
    return DirectoryEntry{entry[0], entry[1] + 256u * entry[2]};  // length low byte first
}
