// Hands what the compile meets to its listener, with places in the source as read.
#pragma once

#include <cstddef>

#include "diagnostics.h"
#include "translation_state.h"

// The diagnostic just printed; ending: it ends the run.
void hear_report(Diagnostics& diagnostics, bool ending);

// The comments of a source just filtered: each from the ';' that opened it to its line feed,
// or to the end of the source.
void hear_comments(Diagnostics& diagnostics);

// A definition header just read: its token from st.tokenPos, its '}' at closePos, and
// st.textPos left on the '=', the title's closing quote or its comma.
void hear_header(Diagnostics& diagnostics, const unsigned char* text, std::size_t closePos,
                 const TranslationState& st);

// A key token just translated, textPos on its '}'.
void hear_key(Diagnostics& diagnostics, const unsigned char* text, const TranslationState& st);

// The ordinary byte at textPos just translated; leadBefore: it came as a trail byte.
void hear_typed(Diagnostics& diagnostics, const unsigned char* text, const TranslationState& st,
                bool typed, bool leadBefore);

// The body of the current slot just closed; the event has no place (its header had one).
void hear_body(Diagnostics& diagnostics, const TranslationState& st);
