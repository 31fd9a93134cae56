// The macros whose text cannot carry a typed double-byte first byte back to kastrel.
#pragma once

#include <cstddef>
#include <vector>

#include "file_image.h"

// The keys (1 to 10), in order, of the macros that hold a typed double-byte first byte whose
// next written byte is none kastrel would take as its second byte: a '{' of a key name, a
// '}', a control byte, a byte kastrel has no row for (0xF0 to 0xF2), or the end of the macro
// when another macro's header follows (at the end of the text the byte is typed alone).
// kastrel reads such a text as other keystrokes than the file holds. A byte that kastrel
// takes as the second of a pair begins nothing (first_bytes.h). For a file that renders.
//
// The renderer gathers these keys as it writes the text (RenderResult::keysLosingFirstBytes);
// keys_losing_first_bytes gives them so. The reference walks the bodies item by item through
// the item reader, writing nothing; both give the same keys.
std::vector<std::size_t> keys_losing_first_bytes(const FileImage& file);
std::vector<std::size_t> keys_losing_first_bytes_reference(const FileImage& file);
