// The check of a text one byte at a time, where it is neither kept nor written and a byte
// may lack a character (text_only_checked): the same findings as its conversion block by
// block, without the blocks.
#pragma once

#include "code_page_layout.h"
#include "text_out.h"

// After a byte without a character of its own, the byte b that follows it: true when the two
// are a double-byte character; otherwise the first is noted (the first such byte only).
inline bool pairs_with_held_byte(TextOut& out, unsigned char b)
{
    out.leadHeld = false;
    const CodePage& codePage = *out.codePage;
    if (codePage.leadRow != nullptr &&
        double_byte_code_point(codePage, out.lead, b) != NO_CHARACTER)
        return true;
    if (!out.badByteFound) {
        out.badByteFound = true;
        out.badByte = out.lead;
    }
    return false;
}

// The next byte of the text, as the conversion takes it: a character of its own, or a byte
// without one and the byte after it as a double-byte character; a byte that is neither is
// noted. A byte without a character of its own waits for the next, as one at the end of a
// block does.
inline void check_byte(TextOut& out, unsigned char b)
{
    if (out.leadHeld && pairs_with_held_byte(out, b))
        return;
    if (out.forms->length[b] == 0) {
        out.leadHeld = true;
        out.lead = b;
    }
}
