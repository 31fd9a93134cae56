// render_body: the items of one macro body back into macro source text.
#pragma once

#include <cstddef>
#include <string>

#include "load.h"
#include "macro_file.h"

// Appends the text of the body that starts at pos and is bodyLength bytes long; pos ends
// after the last item, which may run past the body's end. The modifier state is read and
// changed by bracket pairs and the Alt tap and outlives the call. False when an item needs
// bytes past the end of the file; the text is then incomplete.
bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, std::string& text,
                 Modifier& modifier);
