// The compiler's slots and the state of the translation loop, shared by the translation of
// ordinary characters and headers and the named-key handling.
#pragma once

#include <cstddef>
#include <vector>

#include "macro_file.h"

constexpr std::size_t MAX_KEY_NAME_LENGTH = 20;  // braces included
constexpr int NO_SLOT = 10;

// The compiler's form of one macro. Only the first titleLength bytes of title and the first
// bodyLength bytes of body carry meaning.
struct MacroSlot {
    std::size_t titleLength = 0;
    std::size_t bodyLength = 0;  // stored when the body is closed
    unsigned char title[MAX_TITLE_LENGTH + 1] = {};
    std::vector<unsigned char> body;  // may grow past 510 bytes before the closing check
};

// State of the translation loop, shared with the named-key handling.
struct TranslationState {
    std::size_t textPos = 0;
    int currentSlot = NO_SLOT;
    std::size_t bodyPos = 0;    // the next body byte goes here
    bool leadPending = false;   // the byte at textPos is the trail of a double-byte character
    bool leadAppended = false;  // the pending lead byte's pair went into the body
    Modifier lastModifier = MODIFIER_NONE;
    char keyName[MAX_KEY_NAME_LENGTH + 1] = {};          // upper-cased, NUL-terminated
    char chainFileName[MAX_CHAIN_NAME_LENGTH + 1] = {};  // as written, NUL-terminated
};

// Room for count bytes at bodyPos of the current slot's body: bodyPos is advanced past them
// and the returned pointer is where they go.
inline unsigned char* body_room(TranslationState& state, MacroSlot slots[MACRO_SLOT_COUNT],
                                std::size_t count)
{
    std::vector<unsigned char>& body = slots[state.currentSlot].body;
    std::size_t end = state.bodyPos + count;
    if (body.size() < end)
        body.resize(end + MAX_BODY_LENGTH + 2);
    unsigned char* at = body.data() + state.bodyPos;
    state.bodyPos = end;
    return at;
}
