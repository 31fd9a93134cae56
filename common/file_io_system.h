// The system's own part of the output steps that file_io_shared.cpp takes in the same order on
// every system.
#pragma once

#include <cstddef>
#include <cstdio>

#include "file_io.h"

// Syncs the written temporary to disk and gives it what the former file had (mode, owner,
// attributes); false when something that must be kept cannot be.
bool settle_temporary(OutputFile& out);

// Puts the temporary in place under the output name; false when the system refuses.
bool rename_temporary(OutputFile& out);

// Removes the temporary, if there is one, and lets go of its folder.
void forget_temporary(OutputFile& out);

// Writes all the bytes to the stream's system handle, past the stream's buffer.
bool write_to_handle(std::FILE* stream, const unsigned char* data, std::size_t size);
