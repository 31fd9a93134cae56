// render_body: the items of one macro body back into macro source text; append_text.
#pragma once

#include <cstddef>
#include <string>

#include "file_image.h"
#include "macro_file.h"

constexpr std::size_t APPEND_TEXT_LIMIT = 40;

// Appends the characters of a NUL-terminated text, stopping at the NUL or after 40 characters.
void append_text(std::string& text, const char* s);

// Appends the text of the body that starts at pos and is bodyLength bytes long; pos ends
// after the last item, which may run past the body's end. The modifier state is read and
// changed by bracket pairs and the Alt tap and outlives the call. False when an item needs
// bytes past the end of the file; the text is then incomplete.
bool render_body(const FileImage& file, std::size_t& pos, std::size_t bodyLength, std::string& text,
                 Modifier& modifier);
