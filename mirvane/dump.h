// The annotated listing of a system macro file: every byte the renderer reads, with what it
// means to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render_file.h"

// One line for the header, each directory entry, each title and each body item: its offset,
// its bytes in hex and its meaning (the source text the renderer writes for it, and what
// brackets and chain calls do); then what follows the last item. The same refusals as a
// render. fileSize is the size of the whole file, of which bytes are the first size bytes;
// with a code page, titles and typed characters are shown in UTF-8.
RenderResult dump_file(const unsigned char* bytes, std::size_t size, std::uint64_t fileSize,
                       const std::string& inputName,
                       const RenderOptions& options = RenderOptions());
