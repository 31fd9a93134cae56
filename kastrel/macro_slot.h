// The compiler's form of one macro, ten of which emission writes into the file.
#pragma once

#include <cstddef>

#include "macro_file.h"

// A body that has grown past this many bytes can never come back to 510: only the last
// append can be taken back, by 2 bytes. Its bytes are no longer kept, and closing it ends the
// run with "command is over 255" exactly where it would have.
constexpr std::size_t BODY_STORE_LIMIT = MAX_BODY_LENGTH + 4;

// The compiler's form of one macro. Its body is filled where it stands; the bytes past its
// length may take a whole word written at its end.
struct MacroSlot {
    std::size_t titleLength = 0;
    std::size_t bodyLength = 0;  // stored when the body is closed
    unsigned char title[MAX_TITLE_LENGTH] = {};
    unsigned char body[BODY_STORE_LIMIT + 8];
};
